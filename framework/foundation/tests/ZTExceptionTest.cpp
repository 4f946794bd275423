/*
 * Checks the framework's exception class and the classes derived from it through their getters,
 * what() and the catch clauses that take them. One constructor takes code, file, line and text,
 * builds a message of fixed layout and keeps the parts as fields; the other takes a printf-style
 * format and fills the message alone. Further tests hold the message to its buffer size, keep a
 * derived class's path or size out of it, and require a copy to own its message.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/foundation/ZTException.h"

using namespace Zantor;

TEST(ZTException, MessageCarriesCodeFileLineAndText) {
    struct Case {
        int16_t code;
        const char* file;
        int32_t line;
        const char* text;
        const char* message;
    };
    // The layout is "Error : ", the code, a newline, the file, the line in parentheses, a colon,
    // the text and a final newline. Empty parts keep their punctuation, so code 201 alone still
    // yields "(0):", and -32768, the lowest int16_t, prints with its sign.
    const Case cases[] = {
        {201, "", 0, "", "Error : 201\n(0):\n"},
        {-5, "", 0, "", "Error : -5\n(0):\n"},
        {2, "File.cpp", 42, "bad index", "Error : 2\nFile.cpp(42):bad index\n"},
        {-32768, "", -1, "", "Error : -32768\n(-1):\n"},
    };
    for (const auto& c : cases) {
        const ZTException e(c.code, c.file, c.line, c.text);
        EXPECT_STREQ(e.what(), c.message);
        EXPECT_EQ(e.GetCode(), c.code);
        EXPECT_EQ(e.GetSourceFile(), c.file);
        EXPECT_EQ(e.GetLine(), c.line);
        EXPECT_EQ(e.GetText(), c.text);
    }
}

TEST(ZTException, OverlongTextIsCutToTheBuffer) {
    const std::string text(5000, 'x');
    const ZTException e(1, "", 0, text.c_str());
    // The last byte of the buffer goes to the terminating NUL, which strlen does not count.
    EXPECT_EQ(std::strlen(e.what()), size_t(ZTException::kMessageSize - 1));
    // The 15 characters end with the first x, so the cut takes the end of the text and leaves the
    // header whole.
    EXPECT_EQ(std::string(e.what()).substr(0, 15), "Error : 1\n(0):x");
    EXPECT_EQ(e.GetText(), text); // the field keeps the whole text

    const ZTException f("%s", text.c_str());
    EXPECT_EQ(std::strlen(f.what()), size_t(ZTException::kMessageSize - 1));
}

TEST(ZTException, FormatConstructorLeavesTheFieldsEmpty) {
    const ZTException e("%d files, %s", 3, "gone");
    EXPECT_STREQ(e.what(), "3 files, gone");
    EXPECT_EQ(e.GetCode(), 0);
    EXPECT_EQ(e.GetLine(), 0);
    EXPECT_TRUE(e.GetSourceFile().empty());
    EXPECT_TRUE(e.GetText().empty());
}

TEST(ZTException, HandlersSelectByClass) {
    auto caughtAsBase = [](auto thrower) {
        try {
            thrower();
        } catch (const ZTException& e) {
            return int(e.GetCode());
        }
        // A thrower that returns normally gives -1, which has to differ from 0 because the
        // database exception below carries code 0.
        return -1;
    };
    EXPECT_EQ(caughtAsBase([] { throw ZTFileException(201, "", 0, "", ZTString("a.txt")); }), 201);
    EXPECT_EQ(caughtAsBase([] { throw ZTAllocException(400, "", 0, "", 1 << 20); }), 400);
    EXPECT_EQ(caughtAsBase([] { throw ZTDBException(0, "", 0, ""); }), 0);
    EXPECT_EQ(caughtAsBase([] { throw ZTException(2, "", 0, ""); }), 2);

    // A file handler does not take a plain exception with a file-level code.
    bool fileHandler = false, baseHandler = false;
    try {
        try {
            throw ZTException(301, "", 0, "");
        } catch (const ZTFileException&) {
            fileHandler = true;
        }
    } catch (const ZTException&) {
        baseHandler = true;
    }
    EXPECT_FALSE(fileHandler);
    EXPECT_TRUE(baseHandler);

    // std::exception handlers see the message.
    try {
        throw ZTFileException(103, "", 0, "", ZTString("x"));
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Error : 103\n(0):\n");
    }
}

TEST(ZTException, ExtraValuesStayOutOfTheMessage) {
    const ZTFileException f(201, "", 0, "", ZTString(u"C:\\missing\\\u30D5\u30A1\u30A4\u30EB.txt"));
    EXPECT_STREQ(f.what(), "Error : 201\n(0):\n");
    EXPECT_EQ(f.GetPath().GetView(), u"C:\\missing\\\u30D5\u30A1\u30A4\u30EB.txt");

    const ZTAllocException a(400, "", 0, "", int64_t(1) << 40);
    EXPECT_STREQ(a.what(), "Error : 400\n(0):\n");
    EXPECT_EQ(a.GetRequestedSize(), int64_t(1) << 40);
}

TEST(ZTException, CopiesAreEqualAndIndependent) {
    const ZTFileException original(103, "f.cpp", 7, "open", ZTString("p"));
    ZTFileException copy(original);
    EXPECT_STREQ(copy.what(), original.what());
    // On two char pointers EXPECT_NE compares addresses, not text.
    EXPECT_NE(copy.what(), original.what()); // its own buffer
    EXPECT_EQ(copy.GetPath().GetView(), u"p");

    ZTFileException other(1, "", 0, "", ZTString("q"));
    other = original;
    EXPECT_STREQ(other.what(), "Error : 103\nf.cpp(7):open\n");
    EXPECT_EQ(other.GetCode(), 103);
}
