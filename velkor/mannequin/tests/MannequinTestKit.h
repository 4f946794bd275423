#pragma once
// Helpers of the bone mapping tests: names by text (one identifier per text in a test), skeletons from
// rows of {name, parent, position}, and tree shapes written as text.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/mannequin/VKCNnbDeformBone.h"

namespace mannequintest {

using Velkor::V3d;
using Velkor::VKDName;

inline std::string Text(const VKDName& name) {
    const auto v = name.GetText(0).GetView();
    return std::string(v.begin(), v.end());
}

// The fixed humanoid name for a "_bb_" or "root_group_" text, else one made once per text.
class NameBook {
public:
    const VKDName& operator()(const std::string& text) {
        auto it = m_names.find(text);
        if (it != m_names.end()) return it->second;
        VKDName name(Zantor::ZTString(text.c_str()));
        for (const auto& fixed : Velkor::HumanoidBoneNames())
            if (Text(fixed) == text) name = fixed;
        return m_names.emplace(text, name).first->second;
    }

private:
    std::map<std::string, VKDName> m_names;
};

struct BoneRow {
    std::string name;
    std::string parent;
    V3d position;
};

inline std::vector<Velkor::VKDPresetNode> Description(NameBook& names, const std::vector<BoneRow>& rows) {
    std::vector<Velkor::VKDPresetNode> description;
    for (const auto& row : rows) {
        Velkor::VKDPresetNode node;
        node.name = names(row.name);
        node.parentName = names(row.parent);
        node.SetLocation(Velkor::VKDLocation(row.position, Velkor::Quatd(1.0, 0.0, 0.0, 0.0)));
        description.push_back(node);
    }
    return description;
}

// "name(child child(...))", children in order.
template <class N>
std::string Shape(const std::shared_ptr<N>& node) {
    if (!node) return "-";
    std::string s = Text(node->GetName());
    const auto children = node->GetChildren();
    if (children.empty()) return s;
    s += "(";
    for (size_t i = 0; i < children.size(); ++i) s += (i ? " " : "") + Shape(children[i]);
    return s + ")";
}

} // namespace mannequintest
