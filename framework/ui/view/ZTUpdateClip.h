#pragma once
// Narrows a graphic context's clip to a draw event's update rectangle for its lifetime and puts the clip back
// after, so that a view drawing its whole content from its bounds changes only what the update asks for,
// exactly as a whole repaint would there.
#include "framework/foundation/SRect.h"
#include "framework/graphics/context/ZTGraphicContext.h"

namespace Zantor {

class ZTUpdateClip {
public:
    ZTUpdateClip(ZTGraphicContext& context, const SRect& update) {
        m_saved.Save(context);
        SRect clip = context.GetClipRect();
        clip.Intersect(update);
        context.SetClipRect(clip);
    }
    ~ZTUpdateClip() { m_saved.Restore(); }
    ZTUpdateClip(const ZTUpdateClip&) = delete;
    ZTUpdateClip& operator=(const ZTUpdateClip&) = delete;

private:
    ZTGraphicContextState m_saved;
};

} // namespace Zantor
