// Bounded text helpers: results, truncation and never a write past the buffer.
#include "app/base/boundedtext.h"
#include "tests/support/canary.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using testsupport::CCanaryBuffer;

namespace {

const HRESULT kOk = S_OK;
const HRESULT kInvalid = static_cast<HRESULT>(0x80070057);
const HRESULT kTooSmall = static_cast<HRESULT>(0x8007007A);

} // namespace

TEST(BoundedText, CopyFitsOrTruncates)
{
    CCanaryBuffer fits(260);
    // 259 characters and the terminator fill the 260 exactly.
    EXPECT_EQ(kOk, StringCchCopyA(fits.Data(), 260, std::string(259, 'a').c_str()));
    EXPECT_EQ(259u, strlen(fits.Data()));
    EXPECT_TRUE(fits.CanariesIntact());

    CCanaryBuffer truncated(260);
    // One character too many: the copy keeps 259 and reports kTooSmall.
    EXPECT_EQ(kTooSmall, StringCchCopyA(truncated.Data(), 260, std::string(260, 'b').c_str()));
    EXPECT_EQ(259u, strlen(truncated.Data()));
    EXPECT_TRUE(truncated.CanariesIntact());
}

TEST(BoundedText, CopyNTakesAtMostN)
{
    CCanaryBuffer buffer(16);
    EXPECT_EQ(kOk, StringCchCopyNA(buffer.Data(), 16, "abcdef", 3));
    EXPECT_STREQ("abc", buffer.Data());
    // A count beyond the source stops at the source's terminator.
    EXPECT_EQ(kOk, StringCchCopyNA(buffer.Data(), 16, "ab", 10));
    EXPECT_STREQ("ab", buffer.Data());
    // With room for 4, only "abc" of the 5 characters asked for fits before the terminator.
    EXPECT_EQ(kTooSmall, StringCchCopyNA(buffer.Data(), 4, "abcdef", 5));
    EXPECT_STREQ("abc", buffer.Data());
    EXPECT_TRUE(buffer.CanariesIntact());
}

TEST(BoundedText, CatAppendsOrTruncates)
{
    CCanaryBuffer buffer(260);
    StringCchCopyA(buffer.Data(), 260, std::string(250, 'a').c_str());
    // 250 + 9 = 259 characters just fits.
    EXPECT_EQ(kOk, StringCchCatA(buffer.Data(), 260, "123456789"));
    EXPECT_EQ(259u, strlen(buffer.Data()));
    StringCchCopyA(buffer.Data(), 260, std::string(250, 'a').c_str());
    // 250 + 10 would need 261; the last character kept, at index 258, is the ninth of
    // "0123456789", that is '8'.
    EXPECT_EQ(kTooSmall, StringCchCatA(buffer.Data(), 260, "0123456789"));
    EXPECT_EQ(259u, strlen(buffer.Data()));
    EXPECT_EQ('8', buffer.Data()[258]);
    EXPECT_TRUE(buffer.CanariesIntact());
}

TEST(BoundedText, CatIntoAnUnterminatedBufferIsRefused)
{
    CCanaryBuffer buffer(8, 'z');  // no terminator anywhere in the 8 characters
    // A destination with no terminator within its size is refused, and the test expects its last
    // character to be set to the terminator.
    EXPECT_EQ(kInvalid, StringCchCatA(buffer.Data(), 8, "a"));
    EXPECT_TRUE(buffer.CanariesIntact());
    EXPECT_EQ('\0', buffer.Data()[7]);
}

TEST(BoundedText, PrintfExactFitSucceeds)
{
    CCanaryBuffer buffer(6);
    EXPECT_EQ(kOk, StringCchPrintfA(buffer.Data(), 6, "%s%d", "abc", 12));
    EXPECT_STREQ("abc12", buffer.Data());
    // "abc123" needs 7; the result is cut to the 5 characters that fit.
    EXPECT_EQ(kTooSmall, StringCchPrintfA(buffer.Data(), 6, "%s%d", "abc", 123));
    EXPECT_STREQ("abc12", buffer.Data());
    EXPECT_TRUE(buffer.CanariesIntact());
}

TEST(BoundedText, LengthNeedsATerminatorWithinMax)
{
    size_t n = 99;
    EXPECT_EQ(kOk, StringCchLengthA("abcd", 5, &n));
    EXPECT_EQ(4u, n);
    // A maximum of 4 leaves no room to find the terminator of "abcd".
    EXPECT_EQ(kInvalid, StringCchLengthA("abcd", 4, &n));
    // A null length pointer is accepted.
    EXPECT_EQ(kOk, StringCchLengthA("", 1, nullptr));
}

// Bad sizes and null pointers: the documented result and no write at all past the buffer.
TEST(BoundedText, BadArgumentsTable)
{
    struct Case {
        const char* name;
        size_t size;
        bool nullDest;
        bool nullSrc;
    };
    const Case cases[] = {
        {"size 0", 0, false, false},
        {"size above maximum", 0x80000000u, false, false},
        {"null destination", 16, true, false},
        {"null source", 16, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCanaryBuffer copy(16), cat(16), printf(16), copyN(16);
        // Each destination starts with 'q' so a write can be seen; only the Cat buffer is also
        // terminated, since Cat appends to existing text.
        copy.Data()[0] = cat.Data()[0] = printf.Data()[0] = copyN.Data()[0] = 'q';
        cat.Data()[1] = '\0';
        const char* src = c.nullSrc ? nullptr : "abc";
        EXPECT_EQ(kInvalid, StringCchCopyA(c.nullDest ? nullptr : copy.Data(), c.size, src));
        EXPECT_EQ(kInvalid, StringCchCopyNA(c.nullDest ? nullptr : copyN.Data(), c.size, src, 2));
        EXPECT_EQ(kInvalid, StringCchCatA(c.nullDest ? nullptr : cat.Data(), c.size, src));
        // For the null-source row the format string itself is null.
        EXPECT_EQ(kInvalid, StringCchPrintfA(c.nullDest ? nullptr : printf.Data(), c.size, c.nullSrc ? nullptr : "%s", "x"));
        EXPECT_TRUE(copy.CanariesIntact());
        EXPECT_TRUE(copyN.CanariesIntact());
        EXPECT_TRUE(cat.CanariesIntact());
        EXPECT_TRUE(printf.CanariesIntact());
        // Only the bad sizes promise an untouched first character; with a null pointer the other
        // destination may still be written.
        if (c.size == 0 || c.size > 0x7FFFFFFF) {
            EXPECT_EQ('q', copy.Data()[0]);  // nothing written for a size that cannot be trusted
            EXPECT_EQ('q', printf.Data()[0]);
        }
    }
    size_t n = 7;
    EXPECT_EQ(kInvalid, StringCchLengthA(nullptr, 10, &n));
    // Even a refused length sets its result to 0.
    EXPECT_EQ(0u, n);
    EXPECT_EQ(kInvalid, StringCchLengthA("abc", 0, &n));
    EXPECT_EQ(kInvalid, StringCchLengthA("abc", 0x80000000u, &n));
}
