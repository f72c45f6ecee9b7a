#include "ConfigXML.h"

#include "AtomicFile.h"
#include "ConfigLock.h"
#include "SettingsFolder.h"

#include <wx/thread.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace
{
// Serialises Load and Save inside one process.
wxMutex& ConfigMutex()
{
    static wxMutex s_ConfigMutex;
    return s_ConfigMutex;
}

// Created before main, so the first two users never race on its construction.
[[maybe_unused]] wxMutex& s_ConfigMutexInit = ConfigMutex();

std::atomic<int> s_loadPauseMs{20};

// The last document read and left unchanged, with the exact bytes it was
// parsed from: a load that reads the same bytes from the same path takes it
// instead of parsing again. Guarded by ConfigMutex.
struct SpareDoc
{
    std::string path;
    std::string bytes;
    TiXmlDocument* doc = nullptr;
};

SpareDoc& Spare()
{
    static SpareDoc s_spare;
    return s_spare;
}

constexpr int kLoadAttempts = 15;

// The settings file is a few kilobytes, three levels deep (root, section,
// key). TinyXML parses recursively, at a cost that grows with the square of
// the depth: a text deeper or larger than these is refused unparsed.
constexpr std::size_t kMaxSettingsBytes = 1024 * 1024;
constexpr int kMaxSettingsDepth = 32;

// Skips from text[i] to just past the first occurrence of end; false when
// the text ends first.
bool SkipPast(const std::string& text, std::size_t& i, const char* end)
{
    const std::size_t at = text.find(end, i);
    if (at == std::string::npos)
        return false;
    i = at + std::strlen(end);
    return true;
}

// The nesting of elements as TinyXML would build it: comments, CDATA,
// declarations and quoted attribute values hold no elements. Stops counting
// once past limit.
bool NestedDeeperThan(const std::string& text, int limit)
{
    int depth = 0;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while ((i = text.find('<', i)) != std::string::npos)
    {
        const char* p = text.c_str() + i;
        if (std::strncmp(p, "<!--", 4) == 0)
        {
            if (!SkipPast(text, i, "-->"))
                return false;
            continue;
        }
        if (std::strncmp(p, "<![CDATA[", 9) == 0)
        {
            if (!SkipPast(text, i, "]]>"))
                return false;
            continue;
        }
        const unsigned char next = i + 1 < n ? static_cast<unsigned char>(text[i + 1]) : 0;
        const bool element = next == '_' || next >= 0x80 || static_cast<unsigned>((next | 0x20) - 'a') < 26u;
        if (next == '/' && depth > 0)
            --depth;
        else if (element && ++depth > limit)
            return true;
        // To the end of the tag, over quoted values.
        char quote = 0;
        for (++i; i < n; ++i)
        {
            const char c = text[i];
            if (quote)
                quote = c == quote ? 0 : quote;
            else if (element && (c == '"' || c == '\''))
                quote = c;
            else if (c == '>')
                break;
        }
        if (i >= n)
            return false;
        if (element && text[i - 1] == '/')
            --depth;
        ++i;
    }
    return false;
}

// Why a text is no settings file, or null.
const char* RefusedShape(const std::string& text)
{
    if (text.size() > kMaxSettingsBytes)
        return "larger than 1 MB";
    if (NestedDeeperThan(text, kMaxSettingsDepth))
        return "nested deeper than 32 levels";
    return nullptr;
}

// TinyXML steps over a multi-byte character whole, also one cut short by the
// end of the text, and reads on from there: NULs after the text keep every
// such step inside the buffer.
constexpr std::size_t kParsePadding = 8;

// The parse TinyXML's file reader makes (the text ends at its first NUL; CR
// LF and a lone CR become LF), over the text padded in its own buffer.
bool ParseText(TiXmlDocument& doc, std::string& text)
{
    const std::size_t end = text.find('\0');
    if (end != std::string::npos)
        text.resize(end);
    // Searched first: most files have no CR, and the walk below is per byte.
    if (text.find('\r') != std::string::npos)
    {
        std::size_t out = 0;
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            if (text[i] != '\r')
                text[out++] = text[i];
            else
            {
                text[out++] = '\n';
                if (i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
            }
        }
        text.resize(out);
    }
    text.append(kParsePadding, '\0');
    doc.Clear();
    doc.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    return !doc.Error();
}

// The settings text, straight into out with no stream (a stream is one
// more allocation per load). False when it cannot be read; *what says what
// stands there when that is no regular file, which no retry changes.
bool ReadSettingsFile(const char* path, std::string& out, const char** what)
{
    out.clear();
    std::string name;
    const int folder = OpenFolderOf(path, name);
    if (folder < 0)
        return false;
    struct stat st;
    const int fd = OpenPlainFileAt(folder, name.c_str(), O_RDONLY, &st, what);
    ::close(folder);
    if (fd < 0)
        return false;
    const bool ok = ReadAllFrom(fd, out, kMaxSettingsBytes, kParsePadding);
    ::close(fd);
    return ok;
}
}

CConfigXML::CConfigXML() = default;

CConfigXML::~CConfigXML()
{
    ReleaseDoc();
    UnlockConfig(m_iLockFd);
}

void CConfigXML::ReleaseDoc()
{
    if (m_pDoc && m_bLoaded && m_bUnchanged)
    {
        wxMutexLocker lock(ConfigMutex());
        SpareDoc& spare = Spare();
        delete spare.doc;
        spare.doc = m_pDoc;
        spare.path = m_pDoc->Value();
        spare.bytes = std::move(m_strBytes);
    }
    else
        delete m_pDoc;
    m_pDoc = nullptr;
    m_bUnchanged = false;
    m_strBytes.clear();
}

void CConfigXML::SetLoadPause(int ms) { s_loadPauseMs = ms < 0 ? 0 : ms; }

int CConfigXML::LoadPause() { return s_loadPauseMs; }

bool CConfigXML::Load(const char* path)
{
    // Before the process mutex: a holder of the file lock may be waiting
    // for that mutex in its Save.
    if (m_iLockFd < 0)
        m_iLockFd = LockConfig(path);
    m_bReadOnly = false;
    if (m_iLockFd == kLockRefused)
    {
        // Planted where the lock should be: read as a file that failed to load.
        ReleaseDoc();
        m_pDoc = new TiXmlDocument();
        m_bLoaded = false;
        return false;
    }
    return LoadFile(path);
}

bool CConfigXML::LoadForReading(const char* path)
{
    m_bReadOnly = true;
    return LoadFile(path);
}

bool CConfigXML::LoadFile(const char* path)
{
    ReleaseDoc();
    wxMutexLocker lock(ConfigMutex());
    m_bLoaded = false;
    if (!path)
    {
        m_pDoc = new TiXmlDocument();
        return false;
    }
    // Kept between loads (its capacity): reading allocates nothing.
    thread_local std::string t_text;
    std::string& text = t_text;
    SpareDoc& spare = Spare();
    for (int attempt = 0; attempt < kLoadAttempts; ++attempt)
    {
        const char* what = nullptr;
        if (ReadSettingsFile(path, text, &what))
        {
            if (!m_pDoc && spare.doc && spare.path == path && spare.bytes == text)
            {
                m_pDoc = spare.doc;
                spare.doc = nullptr;
                m_strBytes.swap(spare.bytes);
                m_bUnchanged = true;
                m_bLoaded = true;
                return true;
            }
            if (const char* why = RefusedShape(text))
            {
                // The same bytes every time: no retry.
                std::printf("config %s is %s: not read, its settings are not used\n", path, why);
                std::fflush(stdout);
                break;
            }
            m_strBytes = text;   // before the parse changes it
            if (!m_pDoc)
                m_pDoc = new TiXmlDocument();
            if (ParseText(*m_pDoc, text))
            {
                m_pDoc->SetValue(path);   // where Save writes
                m_bUnchanged = true;
                m_bLoaded = true;
                return true;
            }
        }
        if (what)
        {
            // A link, FIFO or folder stays what it is: no retry.
            std::printf("config %s is %s: not read, its settings are not used\n", path, what);
            std::fflush(stdout);
            break;
        }
        const int pause = s_loadPauseMs;
        if (pause > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
    if (!m_pDoc)
        m_pDoc = new TiXmlDocument();
    return false;
}

bool CConfigXML::LoadText(const char* text, std::size_t size)
{
    ReleaseDoc();
    m_pDoc = new TiXmlDocument();
    m_bLoaded = false;
    if (!text)
        return false;
    std::string copy;
    copy.reserve(size + kParsePadding);
    copy.assign(text, size);
    m_bLoaded = !RefusedShape(copy) && ParseText(*m_pDoc, copy);
    return m_bLoaded;
}

void CConfigXML::Close()
{
    ReleaseDoc();
    m_bLoaded = false;
    m_bReadOnly = false;
    UnlockConfig(m_iLockFd);
    m_iLockFd = -1;
}

bool CConfigXML::MaySave() const
{
    const char* path = m_pDoc ? m_pDoc->Value() : nullptr;
    return m_bLoaded && !m_bReadOnly && m_iLockFd >= 0 && path && *path;
}

bool CConfigXML::Save()
{
    wxMutexLocker lock(ConfigMutex());
    if (!m_pDoc || !m_bLoaded || m_bReadOnly)
        return false;
    const char* path = m_pDoc->Value();
    if (!path || !*path)
        return false;   // loaded from text
    if (m_iLockFd < 0)
    {
        // Another program may have saved since this copy was read: writing
        // it would drop that change.
        std::printf("config save refused: %s was read without its lock, the file is left as it was\n", path);
        std::fflush(stdout);
        return false;
    }
    std::string text;
    const char* unfaithful = nullptr;
    bool ok = PrintSettings(*m_pDoc, text, &unfaithful);
    int err = ENOMEM;
    const char* what = nullptr;
    if (ok)
    {
        ok = WriteFileAtomically(path, text.data(), text.size(), &what);
        err = errno;
    }
    if (!ok)
    {
        const std::string why = unfaithful ? unfaithful : what ? std::string("is ") + what : std::strerror(err);
        std::printf("config save failed: %s (%s), the file is left as it was\n", path, why.c_str());
        std::fflush(stdout);
    }
    return ok;
}

TiXmlElement* CConfigXML::FindElement(const char* section, const char* key)
{
    // The caller may change what it is given.
    m_bUnchanged = false;
    return Find(section, key);
}

TiXmlElement* CConfigXML::Find(const char* section, const char* key) const
{
    if (!section || !key || !*section || !*key || !m_pDoc || !m_bLoaded)
        return nullptr;
    TiXmlElement* root = m_pDoc->FirstChildElement();
    if (!root)
        return nullptr;
    TiXmlElement* sec = root->FirstChildElement(section);
    if (!sec)
        return nullptr;
    return sec->FirstChildElement(key);
}

bool CConfigXML::GetAttribute(const char* section, const char* key, const char* attr, char* buffer, int size)
{
    if (!buffer || size <= 0 || !attr)
        return false;
    TiXmlElement* e = Find(section, key);
    if (!e)
        return false;
    const char* value = e->Attribute(attr);
    if (!value)
        return false;
    std::snprintf(buffer, static_cast<size_t>(size), "%s", value);
    return true;
}

bool CConfigXML::SetAttribute(const char* section, const char* key, const char* attr, const char* text)
{
    TiXmlElement* e = FindElement(section, key);
    if (!e || !attr || !text)
        return false;
    e->SetAttribute(attr, text);
    return true;
}

bool CConfigXML::GetInt(const char* section, const char* key, const char* attr, int& out, int def)
{
    TiXmlElement* e = Find(section, key);
    if (!e)
    {
        out = def;
        return false;
    }
    if (attr)
        e->QueryIntAttribute(attr, &out);
    return true;
}

bool CConfigXML::SetInt(const char* section, const char* key, const char* attr, int value)
{
    TiXmlElement* e = FindElement(section, key);
    if (!e || !attr)
        return false;
    e->SetAttribute(attr, value);
    return true;
}

namespace
{
// prefix + index in a 15-byte name, as the stored names are built.
bool IndexedName(char (&name)[15], const char* prefix, int index)
{
    const int n = std::snprintf(name, sizeof(name), "%s%d", prefix, index);
    return n > 0 && n < static_cast<int>(sizeof(name));
}
}

bool CConfigXML::GetDoublePairs(const char* section, const char* key, const char* prefix, int count, PointD* points)
{
    TiXmlElement* e = Find(section, key);
    if (!e || !prefix || (count > 0 && !points))
        return false;
    for (int i = 0; i < count; ++i)
    {
        char name[15];
        if (IndexedName(name, prefix, i))
            QueryDoublePairAttribute(e, name, &points[i].x, &points[i].y);
    }
    return true;
}

bool CConfigXML::SetDoublePairs(const char* section, const char* key, const char* prefix, int count, const PointD* points)
{
    TiXmlElement* e = FindElement(section, key);
    if (!e || !prefix || (count > 0 && !points))
        return false;
    for (int i = 0; i < count; ++i)
    {
        char name[15];
        if (IndexedName(name, prefix, i))
            SetDoublePairAttribute(e, name, points[i].x, points[i].y);
    }
    return true;
}

namespace
{
// Elements and their attributes, in order: all that a read can find.
bool SameElements(const TiXmlElement* a, const TiXmlElement* b)
{
    for (; a && b; a = a->NextSiblingElement(), b = b->NextSiblingElement())
    {
        if (std::strcmp(a->Value(), b->Value()) != 0)
            return false;
        const TiXmlAttribute* x = a->FirstAttribute();
        const TiXmlAttribute* y = b->FirstAttribute();
        for (; x && y; x = x->Next(), y = y->Next())
            if (std::strcmp(x->Name(), y->Name()) != 0 || std::strcmp(x->Value(), y->Value()) != 0)
                return false;
        if (x || y || !SameElements(a->FirstChildElement(), b->FirstChildElement()))
            return false;
    }
    return !a && !b;
}
}

bool PrintSettings(TiXmlDocument& doc, std::string& out, const char** why)
{
    if (why)
        *why = nullptr;
    // TinyXML's own file writer (byte-order mark included) into memory, so
    // that the file on disk is only ever replaced whole.
    char* text = nullptr;
    std::size_t size = 0;
    bool ok = false;
    if (FILE* mem = open_memstream(&text, &size))
    {
        ok = doc.SaveFile(mem);
        ok = std::fclose(mem) == 0 && ok;
    }
    if (ok)
        out.assign(text, size);
    std::free(text);
    if (!ok)
        return false;
    // What the next load reads. TinyXML writes some values that it reads
    // back otherwise (a byte that opens a UTF-8 sequence takes the next
    // one with it, the '&' of an escape included), and escapes may grow a
    // text past what a load takes.
    std::string again = out;
    TiXmlDocument reread;
    if (RefusedShape(again) || !ParseText(reread, again) ||
        !SameElements(doc.FirstChildElement(), reread.FirstChildElement()))
    {
        if (why)
            *why = "its text would not read back as it is";
        return false;
    }
    return true;
}
