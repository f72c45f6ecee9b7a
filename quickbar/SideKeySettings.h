#pragma once

#include <string>

// The settings dialog's values and decisions, without any window: what the
// file held, what the user chose, what OK and Set store and announce.
class CSideKeySettings
{
public:
    // keyPen: the board has the pen-tray choice ("KVBoardWorkNUK").
    CSideKeySettings(bool keyPen, int enableSaved, int keyPenSaved);

    void SetEnable(bool on) { m_iEnable = on ? 1 : 0; }
    void SetKeyPen(int pen) { m_iKeyPen = pen ? 1 : 0; }
    int Enable() const { return m_iEnable; }
    int KeyPen() const { return m_iKeyPen; }
    int EnableSaved() const { return m_iEnableSaved; }
    int KeyPenSaved() const { return m_iKeyPenSaved; }
    bool HasKeyPen() const { return m_bKeyPen; }
    // Key matching starts only with the keys switched on.
    bool SetAllowed() const { return m_iEnable != 0; }

    // What one press stores: nothing, the enable flag, or both flags.
    struct Store
    {
        bool enable = false;
        bool keyPen = false;
        bool Any() const { return enable || keyPen; }
    };
    // OK stores both flags when either changed (bKeyPen only where it exists).
    Store ForOK() const;
    // Set stores only a changed enable flag.
    Store ForSet() const;

    // The outcome of storing: the stored values become the saved ones. The
    // announcement ("-1" pair) goes out only for values that were stored.
    bool Stored(const Store& what, bool ok);

private:
    bool m_bKeyPen;
    int m_iEnable;
    int m_iEnableSaved;
    int m_iKeyPen;
    int m_iKeyPenSaved;
};

// Reads and writes the flags in the board's Flag element of the settings file.
namespace SideKeyFlags
{
struct Values
{
    int enable = 0;
    int keyPen = 0;
};
// Enable_Soft_Sidekey and, when keyPen, bKeyPen; missing values read 0.
Values Read(const char* path, const std::string& workType, bool keyPen);
// False when the file could not be loaded or saved; a missing Flag element
// takes nothing and leaves the file as it was (that counts as stored).
bool Write(const char* path, const std::string& workType, const CSideKeySettings::Store& what,
           const Values& values);
}
