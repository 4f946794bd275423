/*
 * Chooses the tip image and the reversal of each dab, and stores the image list with its rules as
 * one database row. The position in a sequence lives in the caller's stroke state, not in the
 * style: SelectImage reads and advances its counter and seed. With order type 5 and two or more
 * images, MakeShuffledOrder must have filled that state first, or the selection ends at once.
 * Images are stored as ids and resolved through the style manager, both on reading and on cloning.
 * SetImages and SetOrder raise a change count that WriteRecord passes on as the row's changed
 * state.
 */
#include "framework/document/brush/ZTBrushPatternStyle.h"

#include <utility>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/brush/ZTBrushBlob.h"
#include "framework/document/brush/ZTBrushElementFile.h"
#include "framework/document/brush/ZTBrushPatternImage.h"
#include "framework/document/brush/ZTBrushStyleManager.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTMath.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {
const ZTString kTable("BrushPatternStyle");
const ZTString kImageNumber("ImageNumber");
const ZTString kImageIndex("ImageIndex");
const ZTString kOrderType("OrderType");
const ZTString kReverse("Reverse");

// One reversal decision from its three bits: always, by a fresh draw, or on the way back.
int32_t Decide(int32_t reverse, int32_t always, int32_t random, int32_t back, int32_t wayBack, uint32_t& seed) {
    // The bits are tested in order of precedence. A number is drawn only if the random bit
    // decides, so the other cases leave the seed where it was.
    if (reverse & always) return 1;
    if (reverse & random) return NextRandom(&seed) < 0.5 ? 1 : 0;
    if (reverse & back) return wayBack;
    return 0;
}
} // namespace

ZTBrushPatternStyle::~ZTBrushPatternStyle() = default;

std::shared_ptr<ZTBrushPatternStyle> ZTBrushPatternStyle::Make(const std::shared_ptr<ZTElementScheme>& scheme,
                                                               const std::shared_ptr<ZTElement>& owner,
                                                               uint32_t mainId) {
    std::shared_ptr<ZTBrushPatternStyle> style(new ZTBrushPatternStyle(ZTElementConstruction{scheme, owner, mainId}));
    style->m_self = style;
    return style;
}

std::shared_ptr<ZTBrushPatternStyle> ZTBrushPatternStyle::Create(const std::shared_ptr<ZTElement>& owner) {
    return Make(SchemeInFile(owner, kTable), owner, 0);
}

std::shared_ptr<ZTElementScheme> ZTBrushPatternStyle::DeclareTable(ZTElementSchemeArray& schemes) {
    auto scheme = schemes.FindOrAdd(kTable, 0);
    if (scheme->GetParameters().empty()) {
        scheme->SetOwnerKeys(3);
        scheme->AddParameter(kBrushNextIndex, 1, 6, 1, 0);
        scheme->AddParameter(kImageNumber, 1, 0, 1, 0);
        scheme->AddParameter(kImageIndex, 4, 0, 1, 0);
        scheme->AddParameter(kOrderType, 1, 0, 0, 0);
        scheme->AddParameter(kReverse, 1, 0, 0, 0);
    }
    return scheme;
}

void ZTBrushPatternStyle::WriteRecord(ZTDB& db, ZTDBTable& table, bool keep, uint32_t next) {
    // Declared outside the callback so that the bytes live until WriteChainedRow has returned.
    ZTData blob;
    WriteChainedRow(*this, db, table, keep, next, m_changes != 0, [&](ZTDBTableRow& row) {
        ZTBrushBlobWriter writer;
        for (size_t i = 0; i < m_images.size(); ++i) {
            // An entry without an image writes back the id that could not be resolved: stored ids
            // 7 and 9 with 9 unknown are written as 7 and 9 again. After SetImages there are no
            // such ids, and an empty entry becomes 0.
            const uint32_t unread = i < m_unreadImages.size() ? m_unreadImages[i] : 0u;
            writer.Stream().WriteUInt32BE(m_images[i] ? m_images[i]->GetMainId() : unread);
        }
        blob = writer.TakeData();
        row.SetValue(kImageNumber, ZTDBVariant(int32_t(m_images.size())));
        row.SetValue(kImageIndex, ZTDBVariant(blob));
        row.SetValue(kOrderType, ZTDBVariant(m_orderType));
        row.SetValue(kReverse, ZTDBVariant(m_reverse));
    });
}

std::vector<uint32_t> ZTBrushPatternStyle::ParseImageIndex(int64_t count, const ZTData& blob) {
    const int32_t n = CheckedRecordCount(count, 4, 4, blob.GetSize());
    // The writer stores every id of the style: a count short of the blob would drop images at the next save.
    if (int64_t(n) * 4 != blob.GetSize()) throw ZTException(1, __FILE__, __LINE__, "");
    ZTBrushBlobReader reader(blob);
    // By now n * 4 equals the blob size, so a damaged count cannot cause a huge allocation. A
    // count of 3 needs exactly 12 bytes; 16 bytes would already have thrown.
    std::vector<uint32_t> ids(static_cast<size_t>(n));
    for (auto& id : ids) id = reader.ReadUInt32BE();
    return ids;
}

std::shared_ptr<ZTBrushPatternStyle> ZTBrushPatternStyle::ReadRecord(ZTDB& db, ZTDBTable& table,
                                                                     const std::shared_ptr<ZTElementScheme>& scheme,
                                                                     const std::shared_ptr<ZTElement>& owner,
                                                                     uint32_t mainId, ZTBrushStyleManager& manager,
                                                                     uint32_t& next) {
    ZTDBTableRow row;
    if (!FindLinkedElementRow(table, row, scheme, mainId, owner)) return nullptr;
    auto style = Make(scheme, owner, mainId);
    int64_t count = 0;
    ZTData blob;
    row.GetValue(kBrushNextIndex, ZTDBRecvVariant::Link(&next));
    row.GetValue(kImageNumber, &count);
    row.GetValue(kImageIndex, &blob);
    row.GetValue(kOrderType, &style->m_orderType);
    row.GetValue(kReverse, &style->m_reverse);
    style->ReadUnknownParameters(db, table, row, false);
    for (uint32_t id : ParseImageIndex(count, blob)) {
        // Both lists grow together, so entry i of m_unreadImages always describes entry i of
        // m_images. A stored id of 0 also gives an empty entry, but HasUnreadImages does not
        // report it.
        style->m_images.push_back(manager.FindPatternImage(id));
        style->m_unreadImages.push_back(style->m_images.back() ? 0u : id);
    }
    return style;
}

std::shared_ptr<ZTBrushPatternStyle> ZTBrushPatternStyle::CloneInto(const std::shared_ptr<ZTElement>& owner,
                                                                    const ZTBrushPatternStyle& source, bool keepId,
                                                                    ZTBrushStyleManager& manager) {
    auto style = Make(SchemeInFile(owner, kTable), owner, keepId ? source.GetMainId() : 0);
    style->m_orderType = source.m_orderType;
    style->m_reverse = source.m_reverse;
    // Sized up front so that empty entries keep their places and the later images keep their
    // index, which every order type depends on.
    style->m_images.resize(source.m_images.size());
    for (size_t i = 0; i < source.m_images.size(); ++i)
        if (source.m_images[i]) style->m_images[i] = manager.FindOrAddPatternImage(*source.m_images[i]);
    return style;
}

bool ZTBrushPatternStyle::Equals(const ZTBrushPatternStyle& other) const {
    if (m_orderType != other.m_orderType || m_reverse != other.m_reverse || m_images.size() != other.m_images.size())
        return false;
    for (size_t i = 0; i < m_images.size(); ++i) {
        const auto& a = m_images[i];
        const auto& b = other.m_images[i];
        // Two empty entries match, an empty one never matches a filled one, and two filled ones
        // are compared by UUID and name.
        if (!a || !b ? (a || b) : !a->Equals(*b)) return false;
    }
    return true;
}

std::shared_ptr<ZTBrushPatternImage> ZTBrushPatternStyle::SelectImage(SBrushPatternState& state, bool advance,
                                                                      int32_t& horizontal, int32_t& vertical,
                                                                      int32_t& end) const {
    end = 0;
    horizontal = vertical = 0;
    int32_t wayBack = 0;
    const uint32_t n = uint32_t(m_images.size());
    const uint32_t c = state.counter;
    // Ending leaves the counter alone, so further calls with the same state keep reporting the
    // end.
    auto finish = [&]() -> std::shared_ptr<ZTBrushPatternImage> {
        end = 1;
        return nullptr;
    };
    if (n == 0) return finish();
    uint32_t index = 0;
    if (n == 1) {
        // With a single image, types 4 and 5 show it once and then end. Other types repeat it
        // without drawing a number, and type 5 needs no shuffled order.
        if ((m_orderType == 4 || m_orderType == 5) && c >= 1) return finish();
    } else {
        switch (m_orderType) {
        case 0: index = c % n; break;
        case 1: {
            // Back and forth without repeating the end images: for n = 4 the period is 6 and the
            // indices run 0, 1, 2, 3, 2, 1. The last image already counts as the way back, since d
            // = 3 is not below n - 1. One image would make the divisor 0, so it is handled above.
            const uint32_t d = c % (2 * n - 2);
            if (d < n - 1) {
                index = d;
            } else {
                index = 2 * n - 2 - d;
                wayBack = 1;
            }
            break;
        }
        // Runs through the list once and then stays on the last image, whereas type 4 ends there.
        case 2: index = c < n - 1 ? c : n - 1; break;
        // This draw, like those for the reversal, moves the seed even when advance is false;
        // advance governs the counter alone.
        case 3: index = uint32_t(FloorWithTolerance(NextRandom(&state.seed) * double(n))); break;
        case 4:
            if (c >= n) return finish();
            index = c;
            break;
        case 5:
            if (!state.order || c >= state.order->size()) return finish();
            index = uint32_t((*state.order)[c]);
            break;
        default: index = 0; break;
        }
    }
    if (m_reverse != 0) {
        // Horizontal is decided before vertical. Swapping the two would hand the random draws out
        // differently and change how a given seed draws.
        const int32_t h = Decide(m_reverse, 0x1, 0x2, 0x4, wayBack, state.seed);
        const int32_t v = Decide(m_reverse, 0x10, 0x20, 0x40, wayBack, state.seed);
        // The outputs are not two independent flips. Decisions (1, 0) give horizontal 1 and
        // vertical 0, (0, 1) give 1 and 1, and (1, 1) give 0 and 1.
        horizontal = h != v ? 1 : 0;
        vertical = v;
    }
    if (advance) ++state.counter;
    // A shuffled order made for a larger set may name an entry this one lacks.
    return index < n ? m_images[index] : nullptr;
}

void ZTBrushPatternStyle::MakeShuffledOrder(SBrushPatternState& state) const {
    const int32_t n = int32_t(m_images.size());
    // Lists shorter than two need no order, as SelectImage handles them before it looks at one;
    // the seed is then left untouched.
    if (m_orderType != 5 || n < 2) return;
    auto order = std::make_shared<std::vector<int32_t>>(size_t(n));
    for (int32_t i = 0; i < n; ++i) (*order)[size_t(i)] = i;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = FloorWithTolerance(NextRandom(&state.seed) * n);
        std::swap((*order)[size_t(i)], (*order)[size_t(j)]);
    }
    // A new vector replaces the old one, so a copy of the state that still shares the former order
    // is not altered.
    state.order = order;
}

bool ZTBrushPatternStyle::IsAlphaOnly() const {
    for (const auto& image : m_images) {
        const auto& pixels = image ? image->GetImage() : nullptr;
        // Empty entries and images without loaded pixels do not count against the result, so a
        // style with no images is alpha-only too.
        if (pixels && (pixels->GetChannelOrder() & 0x70)) return false;
    }
    return true;
}

bool ZTBrushPatternStyle::HasUnreadImages() const {
    for (uint32_t id : m_unreadImages)
        if (id != 0) return true;
    return false;
}

void ZTBrushPatternStyle::SetImages(const std::vector<std::shared_ptr<ZTBrushPatternImage>>& images) {
    m_images = images;
    // The kept ids belong to positions in the old list; left in place, they would be written for
    // empty entries of the new one.
    m_unreadImages.clear();
    ++m_changes;
}

void ZTBrushPatternStyle::SetOrder(int32_t orderType, int32_t reverse) {
    m_orderType = orderType;
    m_reverse = reverse;
    ++m_changes;
}

} // namespace Zantor
