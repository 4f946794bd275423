/*
 * Turns calls on a 3D operation into lines of text. Apart from the two field-of-view getters, the
 * methods overridden here pass their name and a chosen part of their arguments to Note, which
 * appends one entry to calls, so the list keeps the order in which the calls came. Methods that
 * have to answer read the public fields, which a test sets beforehand or changes between calls.
 * The entry is written before a hook runs or an answer is handed out, so calls made from inside a
 * hook are listed after the one that triggered it.
 */
#pragma once
// A 3D operation that records every call the system makes, with its arguments, and gives scripted answers,
// so that what the document side sends to an engine can be checked call by call.
#include <deque>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/document/3d/ZT3DOperation.h"

namespace testkit {

class Recording3DOperation : public Zantor::ZT3DNullOperation {
public:
    using ZTString = Zantor::ZTString;
    using NodeMap = Zantor::ZT3DNodeTransformMap;

    // Grows until the test empties it; nothing in the class clears it. A call without arguments is
    // stored as its bare name, "Terminate", others as "SetViewportSize(640,480)".
    std::vector<std::string> calls;
    // Answers: LoadModel takes them in turn (then -1); the others hold.
    std::deque<int32_t> loadAnswers;
    int32_t initializeAnswer = 1;
    int32_t hasNnbAnswer = 0;
    std::vector<ZTString> modelFiles;
    ZTString defaultNodeName, preferredNodeName, linkedNodeName, modelName;
    // Both hooks may stay empty; they are tested before use. fillPose is run by GetModelNodePose
    // only, not by its Nnb counterpart.
    std::function<void(int32_t handle, NodeMap& nodes)> fillPose;
    std::function<void(const ZTString& path)> onLoad;
    float nodeVector[3] = {};

    // The calls whose name starts with one of the given names, in order.
    std::vector<std::string> Only(const std::vector<std::string>& names) const {
        std::vector<std::string> out;
        // A name has to match up to the end of the entry or up to its '(', so "SetLight" finds
        // "SetLight(0,1,0,0,1)" but not "SetLightingEnabled(1)". The outer loop runs over the
        // calls, which keeps their order whatever the order of names; a name given twice returns
        // its calls twice.
        for (const auto& c : calls)
            for (const auto& n : names)
                if (c.compare(0, n.size(), n) == 0 && (c.size() == n.size() || c[n.size()] == '(')) out.push_back(c);
        return out;
    }

    static std::string Text(const ZTString& s) {
        std::string out;
        // Works per UTF-16 unit: a character outside ASCII becomes one '?', one stored as a
        // surrogate pair becomes two. Different texts can therefore give the same entry.
        for (char16_t u : s.GetView()) out += u < 128 ? char(u) : '?';
        return out;
    }

    int32_t LoadModel(const ZTString& path, const ZTString& title) override {
        // Only the title is recorded; the path reaches the test through onLoad alone.
        Note("LoadModel", Text(title));
        // Runs before the queue is looked at, so the hook can still add the answer for this very
        // load. With 7 and 9 queued, three loads return 7, 9 and -1.
        if (onLoad) onLoad(path);
        if (loadAnswers.empty()) return -1;
        const int32_t h = loadAnswers.front();
        loadAnswers.pop_front();
        return h;
    }
    void GetModelFiles(int32_t h, std::vector<ZTString>& files) override {
        Note("GetModelFiles", h);
        // Appends, so names already in the caller's list stay in front.
        files.insert(files.end(), modelFiles.begin(), modelFiles.end());
    }
    int32_t Initialize(const ZTString& path, int32_t w, int32_t h) override {
        Note("Initialize", Text(path), w, h);
        return initializeAnswer;
    }
    void Terminate() override { Note("Terminate"); }
    void Draw(const int32_t* s, int32_t mode) override {
        std::ostringstream o;
        // Reads exactly 15 integers, so s must point to at least that many. They are joined by
        // blanks to stay one argument, apart from mode after the comma.
        for (int i = 0; i < 15; ++i) o << (i ? " " : "") << s[i];
        Note("Draw", o.str(), mode);
    }
    void PrepareDraw(const ZTString& t) override { Note("PrepareDraw", Text(t)); }
    void SetModelOutlineWidth(int32_t h, float w) override { Note("SetModelOutlineWidth", h, w); }
    void SetModelOutlineColor(int32_t h, const float* c) override {
        Note("SetModelOutlineColor", h, c[0], c[1], c[2], c[3]);
    }
    void SetCamera(const float* p, const float* t, const float* u) override {
        Note("SetCamera", p[0], p[1], p[2], t[0], t[1], t[2], u[0], u[1], u[2]);
    }
    // These two limits are fixed and leave no entry, so expected call lists need not account for
    // them.
    float GetMinFieldOfView() override { return 20.0f; }
    float GetMaxFieldOfView() override { return 160.0f; }
    void SetCameraRoll(float r) override { Note("SetCameraRoll", r); }
    void SetViewportSize(int32_t w, int32_t h) override { Note("SetViewportSize", w, h); }
    void SetViewportRect(int32_t w, int32_t h, int32_t l, int32_t t, int32_t r, int32_t b) override {
        Note("SetViewportRect", w, h, l, t, r, b);
    }
    void SetFrustum(const float* f) override { Note("SetFrustum", f[0], f[1], f[2], f[3], f[4], f[5]); }
    void SetLightingEnabled(uint32_t on) override { Note("SetLightingEnabled", on); }
    void SetLight(int32_t n, float x, float y, float z, float w) override { Note("SetLight", n, x, y, z, w); }
    void SetModelTextureOff(int32_t h, uint32_t off) override { Note("SetModelTextureOff", h, off); }
    void PrepareModel(int32_t h) override { Note("PrepareModel", h); }
    void SetActiveModels(std::vector<int32_t> handles) override {
        std::ostringstream o;
        // Handles 3 and 5 give "SetActiveModels(3 5)"; an empty list gives "SetActiveModels()".
        for (size_t i = 0; i < handles.size(); ++i) o << (i ? " " : "") << handles[i];
        Note("SetActiveModels", o.str());
    }
    void SetModelScale(int32_t h, float s) override { Note("SetModelScale", h, s); }
    void SelectModel(int32_t h) override { Note("SelectModel", h); }
    int32_t HasNnbNodes(int32_t h) override {
        Note("HasNnbNodes", h);
        return hasNnbAnswer;
    }
    void SetModelRootTranslation(int32_t h, const float* v) override {
        Note("SetModelRootTranslation", h, v[0], v[1], v[2]);
    }
    void SetModelSkeletonRootTranslation(int32_t h, const float* v) override {
        Note("SetModelSkeletonRootTranslation", h, v[0], v[1], v[2]);
    }
    void ApplyLegacyNodeRotation(int32_t h, NodeMap& nodes) override {
        Note("ApplyLegacyNodeRotation", h, nodes.size());
    }
    void SetModelNodePose(int32_t h, NodeMap& nodes, std::vector<Zantor::SSkirtClothNode>&, int32_t mode,
                          int32_t option, int32_t argument, int32_t&, int32_t extra) override {
        // Of the map only the number of nodes is kept. The cloth nodes and the unnamed reference
        // are neither recorded nor changed.
        Note("SetModelNodePose", h, nodes.size(), mode, option, argument, extra);
    }
    void GetModelNodePose(int32_t h, NodeMap& nodes, std::vector<Zantor::SSkirtClothNode>&, int32_t flag) override {
        Note("GetModelNodePose", h, flag);
        // The test's hook writes the pose straight into the caller's map; without one the map
        // stays as it was passed.
        if (fillPose) fillPose(h, nodes);
    }
    void SetModelNnbNodePose(int32_t h, NodeMap& nodes, int32_t mode, int32_t option) override {
        Note("SetModelNnbNodePose", h, nodes.size(), mode, option);
    }
    void GetModelNnbNodePose(int32_t h, NodeMap&, int32_t flag) override { Note("GetModelNnbNodePose", h, flag); }
    void RebuildModel(int32_t h) override { Note("RebuildModel", h); }
    void GetModelName(int32_t h, ZTString& name) override {
        Note("GetModelName", h);
        name = modelName;
    }
    void GetModelNodeNames(int32_t h, ZTString&, ZTString&, int32_t flag) override {
        // Both names are left as the caller had them.
        Note("GetModelNodeNames", h, flag);
    }
    void GetLinkedNodeName(int32_t h, const ZTString& node, ZTString& linked) override {
        Note("GetLinkedNodeName", h, Text(node));
        // The same answer for whichever node is asked about.
        linked = linkedNodeName;
    }
    void GetModelNodeVector(int32_t h, const ZTString& node, float*, Zantor::S3DNodeTransform&,
                            int32_t second) override {
        // Writes neither the vector nor the transform, so the caller keeps its own values.
        Note("GetModelNodeVector", h, Text(node), second);
    }
    void GetNodeVector(const Zantor::S3DNodeTransform&, float* v) override {
        Note("GetNodeVector");
        // v needs room for three floats.
        std::copy(nodeVector, nodeVector + 3, v);
    }
    void GetDefaultNodeNames(ZTString& d, ZTString& p) override {
        Note("GetDefaultNodeNames");
        d = defaultNodeName;
        p = preferredNodeName;
    }
    void SetCharacterPart(int32_t h, int32_t p, int32_t v) override { Note("SetCharacterPart", h, p, v); }
    void SetObjectPart(int32_t h, int32_t p, int32_t v) override { Note("SetObjectPart", h, p, v); }
    void SetRoomPart(int32_t h, int32_t p, int32_t v) override { Note("SetRoomPart", h, p, v); }
    void SetObjectMovablePart(int32_t h, int32_t p, int32_t v) override { Note("SetObjectMovablePart", h, p, v); }
    void SetRoomMovablePart(int32_t h, int32_t p, int32_t v) override { Note("SetRoomMovablePart", h, p, v); }
    void SetCharacterAccessories(int32_t h, int32_t p, const std::vector<int32_t>* v) override {
        // Records the count, not the values; a null list and an empty one both show as 0.
        Note("SetCharacterAccessories", h, p, v ? v->size() : 0);
    }
    void GetPartNames(int32_t h, int32_t c, std::vector<ZTString>&) override { Note("GetPartNames", h, c); }
    void GetPartNamesSecond(int32_t h, int32_t c, std::vector<ZTString>&) override {
        Note("GetPartNamesSecond", h, c);
    }
    int32_t SetObjectAngle(int32_t h, int32_t v) override {
        Note("SetObjectAngle", h, v);
        return 0;
    }
    void SetMannequinShape(int32_t h, const std::vector<double>* v) override {
        Note("SetMannequinShape", h, v ? v->size() : 0);
    }
    void SetMannequinBone(int32_t h, int32_t p, double v) override { Note("SetMannequinBone", h, p, v); }
    void ResetScene() override { Note("ResetScene"); }
    int32_t ResolveFacialCategory(int32_t h, int32_t&, int32_t&, int32_t current) override {
        Note("ResolveFacialCategory", h, current);
        // The two reference arguments keep the caller's values.
        return 0;
    }
    int32_t SetFacialExpression(int32_t h, int32_t c, int32_t e, int32_t m) override {
        Note("SetFacialExpression", h, c, e, m);
        return 0;
    }
    void SetModelHcamera(int32_t h, uint32_t v) override { Note("SetModelHcamera", h, v); }
    void SetModelHcameraValue(int32_t h, float v) override { Note("SetModelHcameraValue", h, v); }
    void SetModelHcameraCollisionAdjust(int32_t h, uint32_t v) override {
        Note("SetModelHcameraCollisionAdjust", h, v);
    }
    void EndModelDraw(int32_t h) override { Note("EndModelDraw", h); }

private:
    template <class... A>
    void Note(const char* name, const A&... args) {
        // Default stream formatting gives floats six significant digits: 20.0f is written as "20",
        // and values that differ only beyond the sixth digit look alike.
        std::ostringstream o;
        o << name;
        if constexpr (sizeof...(args) > 0) {
            o << '(';
            // Empty for the first argument and a comma from then on, so 1, 2 and 3 become "1,2,3".
            // Commas inside a text are not escaped.
            const char* sep = "";
            ((o << sep << args, sep = ","), ...);
            o << ')';
        }
        calls.push_back(o.str());
    }
};

} // namespace testkit
