#pragma once
// Undo records of the text engines: applying a record replaces the units of its range by its text, which
// returns the text to the state before the change the record was made for.
#include <cstdint>

#include "framework/foundation/SRange.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTTextUndo {
public:
    // Kinds of the plain engine: 0 closed, 1 typing, 2 BackSpace, 3 Del (each open for merging), 4 made
    // when a composition starts.
    enum : int32_t { kClosed = 0, kTyping = 1, kBackspace = 2, kDelete = 3, kComposition = 4 };

    explicit ZTTextUndo(const SRange& range) : m_range(range) {}
    ZTTextUndo(const ZTTextUndo&) = delete;
    ZTTextUndo& operator=(const ZTTextUndo&) = delete;

    virtual ~ZTTextUndo();
    virtual void SetKind(int32_t kind) { m_kind = kind; }
    virtual int32_t GetKind() const { return m_kind; }
    virtual void SetRange(const SRange& range) { m_range = range; }
    virtual void GetRange(SRange& out) const { out = m_range; }
    virtual void SetText(const ZTString& text);
    virtual void GetText(ZTString& out) const;
    virtual bool IsEmpty() const { return m_range.length <= 0; }

private:
    int32_t m_kind = 0;
    SRange m_range;
};

class ZTTextUndoString : public ZTTextUndo {
public:
    using ZTTextUndo::ZTTextUndo;

    void SetText(const ZTString& text) override { m_text = text; }
    void GetText(ZTString& out) const override { out = m_text; }
    bool IsEmpty() const override;
    virtual const ZTString* GetTextPointer() const { return &m_text; }

private:
    ZTString m_text;
};

} // namespace Zantor
