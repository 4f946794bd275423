#pragma once
// Critical sections: blocking locks that the owning thread may enter again, for state held longer than
// a spin lock allows.

namespace Zantor {

class ZTCriticalSection {
public:
    ZTCriticalSection();  // throws ZTException 400 when the section cannot be made
    virtual ~ZTCriticalSection();
    ZTCriticalSection(const ZTCriticalSection&) = delete;
    ZTCriticalSection& operator=(const ZTCriticalSection&) = delete;

    void Enter();
    bool TryEnter();  // true when entered without waiting
    void Leave();

private:
    struct Record;
    Record* m_record = nullptr;
    bool m_initialized = false;
};

// Holds a section for the extent of a scope.
class ZTAutoCriticalSection {
public:
    explicit ZTAutoCriticalSection(ZTCriticalSection& section);
    virtual ~ZTAutoCriticalSection();
    ZTAutoCriticalSection(const ZTAutoCriticalSection&) = delete;
    ZTAutoCriticalSection& operator=(const ZTAutoCriticalSection&) = delete;

private:
    ZTCriticalSection* m_section;
};

// A scope holder that may only try, may hold nothing, and can take over another holder's section.
class ZTAutoTryCriticalSection {
public:
    // A null section holds nothing; with tryOnly the section is tried once, otherwise entered.
    ZTAutoTryCriticalSection(ZTCriticalSection* section, bool tryOnly);
    ~ZTAutoTryCriticalSection();
    ZTAutoTryCriticalSection(const ZTAutoTryCriticalSection&) = delete;
    ZTAutoTryCriticalSection& operator=(const ZTAutoTryCriticalSection&) = delete;

    // When this holder holds nothing, takes over the other's section and held flag and clears the other.
    void Adopt(ZTAutoTryCriticalSection& other);

    bool IsHeld() const { return m_held; }
    ZTCriticalSection* GetSection() const { return m_section; }

private:
    ZTCriticalSection* m_section;
    bool m_held = false;
};

} // namespace Zantor
