#include "OmDecoder.h"

int OmReportKind(OmPacking packing, unsigned char head, unsigned char code)
{
    if (code == OM_FRONT_KEY)
        return 4;
    if (code == OM_BACK_KEY)
        return 5;
    if (packing == OM_PACKING_OM)
    {
        if (code == OM_TOUCH)
            return 0;
        if (code == OM_RELEASE)
            return 2;
        return OM_KIND_KEY_CODE;
    }
    const bool pen2 = head == OM_HEAD_PEN2;
    if (code == OMML_TOUCH && (head == OM_HEAD_PEN1 || pen2))
        return pen2 ? 1 : 0;
    if (code == OMML_RELEASE && (head == OM_HEAD_PEN1 || pen2))
        return pen2 ? 3 : 2;
    return OM_KIND_KEY_CODE;
}

void OmRawPoint(OmPacking packing, const unsigned char* bytes, double& x, double& y)
{
    if (packing == OM_PACKING_OM)
    {
        x = (bytes[3] & 0x3F) * 64 + (bytes[4] & 0x3F);
        y = (bytes[5] & 0x3F) * 64 + (bytes[6] & 0x3F);
        return;
    }
    x = 16384 - ((bytes[3] & 0x7F) * 128 + (bytes[4] & 0x7F));
    y = 16384 - ((bytes[5] & 0x7F) * 128 + (bytes[6] & 0x7F));
}

bool DecodeOmReport(const unsigned char* bytes, int length, OmPacking packing, OmReport& report)
{
    if (!bytes || length != OM_REPORT_LEN)
        return false;
    if (bytes[0] != OM_HEAD_PEN1 && bytes[0] != OM_HEAD_PEN2)
        return false;
    unsigned char x = 0;
    for (int i = 0; i < 7; ++i)
        x ^= bytes[i];
    if (bytes[7] != x)
        return false;
    report.head = bytes[0];
    report.code = bytes[2];
    OmRawPoint(packing, bytes, report.rawX, report.rawY);
    report.kind = OmReportKind(packing, report.head, report.code);
    return true;
}
