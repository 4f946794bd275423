/*
 * Declares a payload whose only data is the string list of its base; the class adds the event kind
 * it serves and its key. Build it from a kind to send paths, or from an event to read them.
 */
#pragma once
// The payload of an open-files event: the paths to open.
#include <cstdint>

#include "framework/app/ZTStringListEventParameter.h"
#include "framework/app/ZTIdentifier.h"

namespace Zantor {

extern ZTIdentifier OpenFilesEvent;
extern ZTIdentifier ApplicationOpenFileEventKey;

class ZTApplicationOpenFileEventParameter : public ZTStringListEventParameter<ZTApplicationOpenFileEventParameter> {
public:
    using SApplicationOpenFileEventParameter = Zantor::SStringListEventParameter;

    ZTApplicationOpenFileEventParameter();
    explicit ZTApplicationOpenFileEventParameter(uint32_t kind);
    explicit ZTApplicationOpenFileEventParameter(const ZTEvent& event);
    ~ZTApplicationOpenFileEventParameter() override;

    static uint32_t GetKey();
    static bool IsApplicationOpenFileEventKind(uint32_t kind);
    // Has the same name in every string-list payload here, so a template given the class can ask
    // for its kind without knowing the longer name.
    static bool ServesKind(uint32_t kind) { return IsApplicationOpenFileEventKind(kind); }
};

} // namespace Zantor
