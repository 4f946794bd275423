#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "framework/foundation/ZTClock.h"
#include "framework/library/catalog/DocumentOutput.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/tests/PackageTestKit.h"

using namespace Zantor;
using namespace packagetest;

namespace {

// Sets file times and breaks moments down in a zone with zoneinfo: "L" the local time, "C" the universal
// time that the catalogs' conversion gives (the local time read by the zone's rules at that date).
const char* kZoneTool = R"PY(
import datetime, os, sys
from zoneinfo import ZoneInfo
def fields(t):
    return '%d %d %d %d %d %d' % (t.year, t.month, t.day, t.hour, t.minute, t.second)
for line in sys.stdin:
    p = line.rstrip('\n').split('\t')
    if p[0] == 'U':
        os.utime(p[1], (float(p[2]), float(p[2])))
        print('ok')
    else:
        zone = ZoneInfo(p[1])
        local = datetime.datetime.fromtimestamp(int(p[2]), zone).replace(tzinfo=None)
        if p[0] == 'L':
            print(fields(local))
        else:
            print(fields(local.replace(tzinfo=zone).astimezone(datetime.timezone.utc)))
    sys.stdout.flush()
)PY";

struct ZonePin {
    explicit ZonePin(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZonePin() {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

std::string Fields(const SDateTime& t) {
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%d %d %d %d %d %d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buffer;
}

class OutputDateTest : public PackageTest {};

TEST_F(OutputDateTest, ParsingDateTexts) {
    const SDateTime untouched{1, 2, 3, 4, 5, 6};
    const struct {
        const char* text;
        bool ok;
        const char* fields;
    } cases[] = {
        {"2015/06/30 18:05:09", true, "2015 6 30 18 5 9"},  {"2015/6/3 8:5:9", true, "2015 6 3 8 5 9"},
        {"1969/12/31 23:59:59", false, "1969 12 31 23 59 59"}, {"2015/13/01 00:00:00", false, "2015 13 1 0 0 0"},
        {"2015/06/30 24:00:00", false, "2015 6 30 24 0 0"}, {"2015/x/30 10:00:00", false, "2015 0 30 10 0 0"},
        {"2015/06/30T18:05:09", false, "1 2 3 4 5 6"},      {"2015/06/30  18:05:09", false, "1 2 3 4 5 6"},
        {"2015/06 18:05:09", false, "1 2 3 4 5 6"},         {"", false, "1 2 3 4 5 6"},
    };
    for (const auto& c : cases) {
        SDateTime t = untouched;
        EXPECT_EQ(ParseOutputDateText(t, U16(c.text)), c.ok) << c.text;
        EXPECT_EQ(Fields(t), c.fields) << c.text;
    }
}

TEST_F(OutputDateTest, DateFilesAndFallbacksInTwoZones) {
    constexpr int64_t kKindle = 1435655109, kEpub = 1420070400, kPrintOld = 1400000000, kPrintNew = 1450000000,
                      kUploaded = 1467331200, kFanzineTxt = 1300000000, kCatalog = 1436000000;
    const std::string out = package + "/output";
    Write(out + "/fanzine/outputDate.txt", "2015/06/30 18:05:09");
    Write(out + "/fanzine/print/b.TXT", "t");
    Write(out + "/fanzine/uploaded", "u");
    Write(out + "/kindle/data/KINDLE.MOBI", "k");
    Write(out + "/kindle/data/other.mobi", "o");
    Write(out + "/epub/data/book.Epub", "e");
    Write(out + "/print/data/old.cwp", "p");
    Write(out + "/print/data/new.CWP", "p");
    Write(out + "/print/outputDate.txt", "1969/01/01 00:00:00");
    // A second package: the fanzine falls back to its print text, the print to its newest project.
    const std::string second = root + "/second/output";
    Write(second + "/fanzine/print/a.txt", "t");
    Write(second + "/print/data/old.cwp", "p");
    Write(second + "/print/data/new.CWP", "p");
    std::vector<std::string> lines = {
        "U\t" + out + "/kindle/data/KINDLE.MOBI\t" + std::to_string(kKindle),
        "U\t" + out + "/kindle/data/other.mobi\t" + std::to_string(kKindle + 99),
        "U\t" + out + "/epub/data/book.Epub\t" + std::to_string(kEpub),
        "U\t" + out + "/fanzine/uploaded\t" + std::to_string(kUploaded),
        "U\t" + second + "/fanzine/print/a.txt\t" + std::to_string(kFanzineTxt),
        "U\t" + second + "/print/data/old.cwp\t" + std::to_string(kPrintOld),
        "U\t" + second + "/print/data/new.CWP\t" + std::to_string(kPrintNew),
    };
    const char* const kZones[] = {"Asia/Tokyo", "America/New_York"};
    for (const char* zone : kZones)
        for (int64_t t : {kKindle, kEpub, kUploaded, kFanzineTxt, kPrintNew})
            lines.push_back(std::string("L\t") + zone + "\t" + std::to_string(t));
    for (const char* zone : kZones) lines.push_back(std::string("C\t") + zone + "\t" + std::to_string(kCatalog));
    const std::vector<std::string> answers = testkit::RunPython(kZoneTool, lines);
    ASSERT_EQ(answers.size(), lines.size());
    size_t next = 7;
    for (const char* zone : kZones) {
        SCOPED_TRACE(zone);
        ZonePin pin(zone);
        const ZTString p = Win(package), s = Win(root + "/second");
        SDateTime t{};
        GetFanzineOutputDate(p, t);
        EXPECT_EQ(Fields(t), "2015 6 30 18 5 9");
        t = {};
        GetKindleOutputDate(p, t);
        EXPECT_EQ(Fields(t), answers[next]);
        t = {};
        GetEpubOutputDate(p, t);
        EXPECT_EQ(Fields(t), answers[next + 1]);
        t = {};
        GetFanzinePreviewOutputDate(p, t);
        EXPECT_EQ(Fields(t), answers[next + 2]);
        t = {};
        GetFanzineOutputDate(s, t);
        EXPECT_EQ(Fields(t), answers[next + 3]);
        t = {};
        GetPrintOutputDate(s, t);
        EXPECT_EQ(Fields(t), answers[next + 4]);
        // An unparsable date file still stops the reading.
        t = {};
        GetPrintOutputDate(p, t);
        EXPECT_EQ(Fields(t), "1969 1 1 0 0 0");
        // No fanzine folder: the preview date is left alone; so is every date of a bare folder.
        SDateTime kept{7, 7, 7, 7, 7, 7};
        GetFanzinePreviewOutputDate(s, kept);
        GetKindleOutputDate(Win(root), kept);
        GetEpubOutputDate(Win(root), kept);
        EXPECT_EQ(Fields(kept), "7 7 7 7 7 7");
        next += 5;
    }

    // A catalog date that does not parse takes the last write of "catalog.xml", made universal by the zone's
    // rules at that date.
    NewCatalog(0);
    Q4TCatalogGroup* group = data.AddGroup(nullptr, U16("G"), U16("material"), false);
    Q4TCatalogItem* item = data.AddItem(group, U16("I"), U16("tone"), false);
    item->createdDate = U16("2015/06/30 18:05:09");
    item->modifiedDate = U16("bad");
    ASSERT_TRUE(data.Save());
    ASSERT_EQ(testkit::RunPython(kZoneTool, {"U\t" + package + "/catalog.xml\t" + std::to_string(kCatalog)}).size(),
              1u);
    for (const char* zone : kZones) {
        SCOPED_TRACE(zone);
        ZonePin pin(zone);
        SCatalogInfo info;
        ASSERT_EQ(InitCatalogInfo(info), 1);
        ASSERT_EQ(data.ReadCatalogInfo(info, ZTString()), 1);
        EXPECT_EQ(Fields(info.createdDate), "2015 6 30 18 5 9");
        EXPECT_EQ(Fields(info.modifiedDate), answers[next++]);
    }
}

} // namespace
