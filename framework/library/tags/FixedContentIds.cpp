/*
 * Holds a constant table of 96 identifier texts and hands out copies of its entries by index. Two
 * pairs of accessors read it, but there is one path: the content pair forwards to the item pair,
 * which alone touches the table and checks the index. Nothing here changes after compilation, so
 * the calls need no set-up and no order among themselves.
 */
#include "framework/library/tags/FixedContentIds.h"

#include "framework/foundation/ZTString.h"

namespace Zantor {

namespace {

// Serves as the array size, the bound of the index check and the reported count, so the three
// cannot drift apart. Valid indexes are 0 to 95. If an entry is added without raising it, the
// compiler rejects the extra text. If it is raised without adding a text, the new slot is a null
// pointer that passes the index check, and building a view from it is undefined.
constexpr int32_t kFixedIdCount = 96;

// Deployment data: the identifiers of the contents this installation ships with.
constexpr const char16_t* kFixedIds[kFixedIdCount] = {
    u"2ba0108c9f-a840-dba2-7f37-ced0126c64", u"78b5f7e75a-5f49-8796-10f3-e38bfa9708",
    u"e50427de81-3046-8a8e-8f0d-b982b7af22", u"c72b32c2cb-e84e-3a88-2b17-b5ee73069d",
    u"e8c7481744-2244-ae98-6884-e331e34cfa", u"1190c94772-7640-77b2-f7f1-7fbdb95c77",
    u"c749c09623-d04e-31a7-ad3b-9097881745", u"7b83bdfb9b-7640-6694-6906-ec519222da",
    u"36604956af-674a-338f-ab6f-a4b0370c7f", u"bb52208d6b-d143-5d83-8d73-effde275d6",
    u"9009396760-bb41-c3b9-cc7b-54de2f4b50", u"832bd8a2e7-6a4c-dca4-32dd-c65df3d6b1",
    u"b3f2970e95-c547-0e96-7099-0c44076cd0", u"7f1691f8f1-a141-2cbe-bf05-66459dd98d",
    u"77a49fa3ae-7744-babb-4726-eeaaa3c060", u"c94d891473-5241-db90-92e3-37ffe97f0b",
    u"de9d1e06ee-b54e-a3ae-e4c3-f632f28608", u"8bc9970078-db4b-d88b-dad1-3aa70a60f5",
    u"54c64907d7-df4c-e9bf-c57f-ed28b4ca78", u"0b9ab73511-df4a-628b-bb3d-501385df9a",
    u"db8688e58f-4941-36a8-cd25-3c0b05957c", u"6931bc7132-d843-7eb5-cc4b-7b5068bb1d",
    u"5600fb1f4c-4242-a496-ea03-dfd058731e", u"911f1e7b6c-9445-a2a1-646d-4cf631b1ef",
    u"cb4c940c52-8643-8496-5b55-eea83e634b", u"8f5ff5ebee-cd4a-7fb1-2027-39767db44c",
    u"a35ceeae9f-8d41-8783-508e-045c447a08", u"bd01a8b539-2a4d-f7b7-6dba-82eb6e2c95",
    u"aae46e4956-2644-b2af-c41f-94abe8d3c0", u"fcef1f6002-ec48-78a4-c1d4-516c2057fe",
    u"853d6ab8d3-984f-d58b-7901-b7ab3701b5", u"56645ad1e1-f343-c991-f155-0ece37ab72",
    u"02100c9167-5143-3eb3-24c6-2fb4af879a", u"92eed09f8c-454c-40ad-be41-1783a5e633",
    u"9b01a049ee-2748-9088-1ee6-7c43be3fdd", u"3fe0957040-7f45-feb0-ff6a-ef18808dc8",
    u"224d7ff913-b54f-9d99-5b14-eac2dda3e6", u"732b1f5921-484f-dca1-b1bf-abdab6ecf3",
    u"fb39b42cd4-7d4e-15ad-6e47-f2f8b93562", u"dcb5ad9729-2840-f4b3-cc09-853d4cc66c",
    u"3aa981bbb8-d648-3cb9-019c-ded6b631e1", u"79ce346988-5a4e-9b94-8f42-6f59439f65",
    u"79a49c7b6e-a848-a49e-7b28-48ff6f1931", u"b0d5460c39-c840-9490-f594-5c8d046185",
    u"313c0f1a1c-3542-3cab-1049-de8b53c62b", u"411b633bd7-fa47-0e98-5f98-1050eddb59",
    u"322864fbbe-d449-109f-129f-8f5f065f69", u"4a32fbe6cd-e34f-1e8e-9d72-f9ce082cb9",
    u"9f8b2e7d41-2147-76a4-72aa-ceb28d7090", u"cbe44ff76b-dc42-1d87-e5e7-b2a7474e81",
    u"b1e03d0fd4-7748-f3b8-c7d3-c9f8dda2e5", u"f25a475fa5-cf45-0982-6787-ca3a692854",
    u"686021f7f9-b84d-7c91-d3af-85fb3d207c", u"9d74191812-494d-ab8a-e486-55255ac0fa",
    u"469258b346-ad4e-7bb0-eb1a-b25ec06521", u"b5c61c59fc-1540-0387-a78e-328c17b2ae",
    u"82c5d249c9-b74e-fe99-0c21-6bb68c4782", u"0dc30014bb-0c49-9c85-7812-c5fce73e46",
    u"5b46d7af75-ce4f-4a93-2ed4-e13e4cbc61", u"e5c7849b76-674a-f490-6fd5-49dc0d4de3",
    u"42d9dd8c0e-fa47-b5b3-c7fa-da36f9dff0", u"1845bc091e-a94a-b3ba-c096-3fc8aadcd5",
    u"e0199d3ac5-f34e-cca7-5ab0-e06171317d", u"1ffc211105-7f44-cdaf-7c9b-a686736319",
    u"cc0d1d2602-4740-0685-64ae-3bf5b3c4ec", u"12fe232cc4-8844-858d-c2bc-bc2318cc1b",
    u"e933528c35-9643-d6a2-b3c9-f4689a0acf", u"02271ff844-c64d-a9b2-e465-5a0b5064af",
    u"fcf813f98c-7240-ffb7-8bd8-6511676d19", u"159a4da1de-c944-058f-29fe-0618845415",
    u"8ccf2f0ff1-0a44-5f96-a095-8df5a4a3a4", u"ed57361b78-4344-9c9e-20ff-5f119c47b1",
    u"c66d54edbe-584a-6a84-b36c-20ba3adca3", u"0849fafae8-824f-d7b7-c78b-1a2049e6e7",
    u"3f8966cc52-764e-5396-16c2-870fb466a2", u"ae3c4ff53e-6e40-3a86-b6d6-c71cf16216",
    u"d75ef2d21a-a848-2192-4a71-093a4a9271", u"542acd9268-cb40-5893-6944-f94a2d7c4d",
    u"7c03f80f13-4c45-3392-5464-39fca7f47a", u"092716269c-3142-20aa-7325-339f72ce1a",
    u"2570ef49d6-064c-f88d-9db6-f82cf7746a", u"7cc88682d2-0f4a-bb9d-5fd0-44484a2ec1",
    u"60756e8328-814c-bab3-fafe-822a43f7e3", u"c68f4a7105-c642-7fb8-ff68-0eee5993a3",
    u"9aa1f91cd8-2c42-89be-fb9e-bdf9ee76a4", u"5fe6c2005b-2746-f183-73d1-1fe6c90bf5",
    u"b7a6296837-7445-84bc-56a7-92e47e7b3c", u"4c2da932e0-f84a-fb95-b326-32b85d5b9d",
    u"3bc12c7be8-1a40-01a8-5363-bd7fcfdbf5", u"2205191797-6344-7aa6-fb7a-73dba997be",
    u"48e95ffbf6-254b-9192-09d7-0c418c4a20", u"a6421d657e-3c44-59b3-b343-26ed2b50b6",
    u"61dd2d1605-e54b-e3ad-e630-7bc68a39c6", u"90b66a696f-a84a-cfa1-ab28-0d1f7ecbb5",
    u"787f7a976a-d640-9599-616a-a9a46339e1", u"c0884ba076-374f-2ab2-5159-638386d2be",};

} // namespace

// Replaces whatever out held before, in both branches, so a caller may use one ZTString again for
// many indexes. There is no return value: an empty out is the only sign of a bad index.
void GetFixedItemId(ZTString& out, int32_t index) {
    // An index outside the table gives an empty text rather than reading past it.
    if (index < 0 || index >= kFixedIdCount) {
        // Reached for -1 or 96, for instance. Clearing matters because the text of an earlier call
        // would otherwise remain and look like a valid answer.
        out.Clear();
        return;
    }
    // The view finds the length by walking to the terminating zero, 36 characters for a text of
    // the form 10-4-4-4-10. It refers to a literal that lives as long as the program.
    out = ZTString(std::u16string_view(kFixedIds[index]));
}

// Any index from 0 up to but not including this count passes the check in GetFixedItemId, so it is
// the right bound for a loop over the table.
int32_t GetFixedItemIdCount() { return kFixedIdCount; }

// Forwards without a check of its own. An index means the same entry through either name, and a
// bad one gives an empty text here too.
void GetFixedContentUuid(ZTString& out, int32_t index) { GetFixedItemId(out, index); }

// Asks the other accessor and does not name the constant, so both pairs keep the same count if the
// table changes.
int32_t GetFixedContentUuidCount() { return GetFixedItemIdCount(); }

} // namespace Zantor
