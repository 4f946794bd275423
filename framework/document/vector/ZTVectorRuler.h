#pragma once
// A ruler line of a vector layer: it draws nothing itself; it is hit by its distance and can be on or off.
#include "framework/document/vector/ZTVectorObject.h"

namespace Zantor {

class ZTVectorRuler : public ZTVectorObject {
public:
    static constexpr uint32_t kSwitchBit = 0x1;
    // Two values follow the flags in the stream.
    static constexpr uint32_t kHasValues = 0x1000000;
    static constexpr uint32_t kStoredFlags = 0x1FFFFFF;

    ~ZTVectorRuler() override;

    bool IsSwitchOn() const override { return (rulerFlags & kSwitchBit) != 0; }
    void SetSwitch(bool on) override { rulerFlags = on ? rulerFlags | kSwitchBit : rulerFlags & ~kSwitchBit; }
    bool GetRulerFlag() const override { return IsSwitchOn(); }
    void SetRulerFlag(bool on) override { SetSwitch(on); }
    bool HitTest(double x, double y, double tolerance) const override;
    void AddToPath(ZTVectorPathSink& sink) override;
    void CopyKindData(const ZTVectorObject& other) override;
    void ReadKindData(ZTVectorDataReader& reader) override;
    void WriteKindData(ZTVectorDataWriter& writer) const override;

    uint32_t rulerFlags = 1;
    int32_t rulerValueA = 0;
    int32_t rulerValueB = 4;
};

} // namespace Zantor
