#pragma once
// What the controls share beyond the view: the interface font when there is one, the title text a control
// shows for its raw title, and the reading of identifier entries of their layout sections.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTView;

// Constructs a control, owns it and completes its creation.
template <class Control>
std::shared_ptr<Control> CreateControl() {
    auto control = std::shared_ptr<Control>(new Control);
    ZTView::CompleteCreation(control);
    return control;
}

// Runs the operation on the view when it is a Control (or derived); false for another class or none.
template <class Control, class Operation>
bool WithControl(const std::shared_ptr<ZTView>& view, Operation operation) {
    Control* control = dynamic_cast<Control*>(view.get());
    if (!control) return false;
    operation(*control);
    return true;
}

class ZTFont;
class ZTImportResourceStream;
class ZTPiece;
class ZTResource;
class ZTResourceKey;

// Control positions get rounded with ties going away from zero and a small bias: 0.50000001 is added to
// v, or taken from it when v is below zero, and the result truncated.
double RoundControlPosition(double v);

// The interface font, or empty when no font manager or no such font exists.
std::shared_ptr<ZTFont> FindInterfaceFont();

// The raw title, marking the view's mnemonic (and adding "..." on request).
void MakeControlTitle(ZTString& out, const ZTString& raw, bool ellipsis, ZTView& view);

// After a control's title text or a measured property changed (the control has cleared its own cached
// size): the raw title becomes the view's full text, the size is re-measured and the view redrawn.
void AnnounceTitleChange(ZTView& view, const ZTString& raw);

// First step of loading a control: a section of another class loads as an ordinary view's record (false);
// otherwise the nested base record of entry 1 is read (true), and a mnemonic it changes is announced.
bool LoadControlBase(ZTView& view, ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package,
                     const char* className);

// The identifiers of a list section: the count in one entry, the list in the next, each element's entry 1
// an identifier; zeros are skipped.
void ReadIdentifierList(std::vector<uint32_t>& out, ZTImportResourceStream& record, int32_t countEntry);

// The text of a string-id entry; false when the entry is 0.
bool ReadStringEntry(ZTString& out, ZTImportResourceStream& record, int32_t entry,
                     const std::shared_ptr<ZTResource>& package);

// The picture of the button-like sections: the picture id of one entry, replaced by the registered picture
// named in the next; false when neither gives one.
bool ReadButtonPictureEntries(ZTPiece& out, ZTImportResourceStream& record, int32_t entry,
                              const std::shared_ptr<ZTResource>& package);

// An entry holding a 1-based position in the identifier table of the package; index 0 makes the key empty.
void ReadResourceKeyEntry(ZTResourceKey& key, ZTImportResourceStream& record, int32_t entry,
                          const std::shared_ptr<ZTResource>& package);

// A registered picture named by an identifier-table entry; false (out untouched) for a 0 entry or one that
// names no identifier. A registry without that picture throws.
bool ReadRegisteredPictureEntry(ZTPiece& out, ZTImportResourceStream& record, int32_t entry,
                                const std::shared_ptr<ZTResource>& package);

class ZTCommandEventParameter;
class ZTMenuItem;

// A query of the item's command and value dispatched to the view; true, with the answers read back, when a
// handler took it.
bool QueryMenuItemCommand(ZTView& view, ZTMenuItem& item, ZTCommandEventParameter& answer);

} // namespace Zantor
