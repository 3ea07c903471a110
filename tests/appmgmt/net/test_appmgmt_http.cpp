// HTTP utilities: URL splitting and building, HTTP dates, MIME types, query strings, hex digits,
// URL paths as local paths, temporary upload names and Base64; and the system version.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "appmgmt/net/ov_http.h"
#include "appmgmt/net/ovpub_system.h"

namespace {

// Pins down the edge behaviour of the HTTP helpers and of two system calls, mostly by running
// tables of input and expected result through one function. The refusals matter as much as the
// results: buffers one byte too small, null arguments, malformed text and values out of range. The
// tests are independent of one another, except that the date test changes the process's time zone
// and has to put it back.
TEST(Http, SplitUrl) {
    // Marks the edge of the host length: the table accepts 127 characters, made with substr(1),
    // and refuses 128.
    const std::string long_host(128, 'h');
    const struct {
        std::string url;
        eOvStatus status;
        const char *scheme;
        std::string host;
        uint16_t port;
        const char *path;
    } cases[] = {
        {"example.com:8080/x", kov_ok, "http", "example.com", 8080, "/x"},
        {"example.com:443", kov_ok, "https", "example.com", 443, "/"},
        {"wss://bridge.io", kov_ok, "wss", "bridge.io", 443, "/"},
        {"ws://bridge.io/p?q=1", kov_ok, "ws", "bridge.io", 80, "/p?q=1"},
        {"https://h:1/a\r\nHost: x", kov_ok, "https", "h", 1, "/a"},
        {" \thttp://h?only", kov_ok, "http", "h", 80, "?only"},
        {long_host.substr(1) + "/x", kov_ok, "http", long_host.substr(1), 80, "/x"},
        {long_host + "/x", kov_fail, "", "", 0, ""},
        {"h:99999", kov_fail, "", "", 0, ""},
        {"h:/x", kov_fail, "", "", 0, ""},
        {"toolongscheme://h", kov_fail, "", "", 0, ""},
        {"://h", kov_fail, "", "", 0, ""},
        {"a:b://h", kov_fail, "", "", 0, ""},
        {"h#x", kov_ok, "http", "h#x", 80, "/"},
    };
    // Without a scheme the port decides: 443 gives https, and 8080 or no port gives http. Without
    // a port the scheme decides, so ws gives 80 and wss gives 443. A port of 99999 is refused
    // because it does not fit 16 bits, and a path ends at a carriage return.
    for (const auto &c : cases) {
        char scheme[kOvHttpSchemeSize] = "", host[kOvHttpHostSize] = "", path[128] = "";
        uint16_t port = 0;
        ASSERT_EQ(Ov_Http_SplitUrl(c.url.c_str(), scheme, host, &port, path, sizeof path), c.status)
            << c.url;
        // After a refusal the outputs are not compared; the table's empty strings are just
        // fillers.
        if (c.status != kov_ok) continue;
        EXPECT_STREQ(scheme, c.scheme) << c.url;
        EXPECT_EQ(host, c.host) << c.url;
        EXPECT_EQ(port, c.port) << c.url;
        EXPECT_STREQ(path, c.path) << c.url;
    }
    // Eight bytes hold "/123456", which is seven characters and the terminator, but not
    // "/123456789". The null scheme, host and port show that a caller may leave out the parts it
    // does not need.
    char path[8];
    EXPECT_EQ(Ov_Http_SplitUrl("h/123456789", nullptr, nullptr, nullptr, path, sizeof path),
              kov_fail);
    EXPECT_EQ(Ov_Http_SplitUrl("h/123456", nullptr, nullptr, nullptr, path, sizeof path), kov_ok);
    EXPECT_EQ(Ov_Http_SplitUrl(nullptr, nullptr, nullptr, nullptr, nullptr, 0), kov_fail);
}

TEST(Http, BuildUrlAndQueries) {
    const struct {
        const char *scheme;
        const char *host;
        uint16_t port;
        const char *path;
        eOvStatus status;
        const char *url;
    } cases[] = {
        {"https", "h", 0, nullptr, kov_ok, "https://h:443/"},
        {"wss", "h", 0, "/p", kov_ok, "wss://h:80/p"},
        {nullptr, "h", 8080, "?q", kov_ok, "http://h:8080?q"},
        {"file", "ignored", 0, "/tmp/x", kov_ok, "file:///tmp/x"},
        {"http", nullptr, 0, "/", kov_fail, ""},
        {"http", "h", 0, "relative", kov_fail, ""},
    };
    // A null path becomes "/", and a path may start with "/" or "?" but not with a plain word. The
    // file scheme drops both host and port, while http cannot do without a host.
    for (const auto &c : cases) {
        char url[64] = "";
        ASSERT_EQ(Ov_Http_BuildUrl(url, sizeof url, c.scheme, c.host, c.port, c.path), c.status)
            << c.url;
        if (c.status == kov_ok) {
            EXPECT_STREQ(url, c.url);
        }
    }
    char tiny[10];
    EXPECT_EQ(Ov_Http_BuildUrl(tiny, sizeof tiny, "http", "host", 80, "/"), kov_fail);

    // The size is chosen to fail by one byte: the URL grows from 10 to 14 to 18 characters, and
    // "&cc=33" would make 24, leaving no room for the terminator.
    char url[24] = "http://h/p";
    ASSERT_TRUE(Ov_Http_AppendQuery(url, sizeof url, "a=1"));
    EXPECT_STREQ(url, "http://h/p?a=1");
    ASSERT_TRUE(Ov_Http_AppendQuery(url, sizeof url, "b=2"));
    EXPECT_STREQ(url, "http://h/p?a=1&b=2");
    EXPECT_FALSE(Ov_Http_AppendQuery(url, sizeof url, "cc=33"));
    EXPECT_STREQ(url, "http://h/p?a=1&b=2") << "unchanged when it does not fit";
}

TEST(Http, DatesAreUtcWhateverTheHostZone) {
    const struct {
        const char *text;
        uint32_t seconds;
    } cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
        {"sun, 06 NOV 1994 08:49:37 gmt", 784111777},
        {"Sun, 06 Nov 1994", 0},
        {"Mon, 30 Jxn 2003 00:00:00 GMT", 1056931200}, // a J not followed by a: June
        {"Wed, 30 Jbl 2003 00:00:00 GMT", 1059523200}, // ... or July by its third letter
        {"Sun, 32 Nov 1994 08:49:37 GMT", 0},
        {"Sun, 06 Nov 1994 24:00:00 GMT", 0},
        {"Sun, 06 Nov 1994 08:60:00 GMT", 0},
        {"Sun, 06 Nox 1994 08:49:37 GMT", 0},
        {"Mon, 01 Jan 1900 00:00:00 GMT", 0},
        {"Sun, 07 Feb 2106 06:28:14 GMT", 4294967294u},
        {"Sun, 07 Feb 2106 06:28:15 GMT", 0}, // from here on no u32 holds it
        {"", 0},
    };
    // One zone on UTC, one east of it (POSIX signs are reversed, so -5:45 is ahead) and one west
    // with summer time. A conversion that went through local time would give different seconds in
    // the last two.
    const char *zones[] = {"UTC0", "NPT-5:45", "PST8PDT"};
    const char *saved = getenv("TZ");
    // Copied because the setenv calls below may invalidate the pointer that getenv returned.
    std::string previous = saved ? saved : "";
    for (const char *zone : zones) {
        setenv("TZ", zone, 1);
        // The C library picks up a changed TZ through tzset, so the conversions that follow use
        // the new zone.
        tzset();
        for (const auto &c : cases)
            EXPECT_EQ(Ov_Http_ParseDate(c.text), c.seconds) << c.text << zone;
    }
    // The environment is shared by the whole process, so a variable that was unset has to become
    // unset again, not empty.
    if (saved) {
        setenv("TZ", previous.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    EXPECT_EQ(Ov_Http_ParseDate(nullptr), 0u);

    char buffer[40];
    EXPECT_STREQ(Ov_Http_FormatDate(784111777, buffer, sizeof buffer),
                 "Sun, 06 Nov 1994 08:49:37 GMT");
    // A round trip: the formatter writes into the buffer and returns the text, which the parser
    // turns back into the same seconds.
    EXPECT_EQ(Ov_Http_ParseDate(Ov_Http_FormatDate(1700000000, buffer, sizeof buffer)),
              1700000000u);
    // When the date does not fit, the result is a fixed text and not the buffer, so callers must
    // use the returned pointer. The ten-byte case below also shows that the buffer is left as an
    // empty string.
    EXPECT_STREQ(Ov_Http_FormatDate(0, buffer, 0), "Mon, 1 Jan 2015 00:00:00 GMT");
    char small[10] = "x";
    EXPECT_STREQ(Ov_Http_FormatDate(0, small, sizeof small), "Mon, 1 Jan 2015 00:00:00 GMT");
    EXPECT_STREQ(small, "");
}

TEST(Http, MimeTypesAndHexDigits) {
    const struct {
        const char *name;
        const char *type;
    } cases[] = {
        {"a.tar.GZ", "text/html;charset=UTF-8"},
        {"photo.JPEG", "image/jpeg"},
        {"x.jpg", "image/jpeg"},
        {"app.js", "application/javascript"},
        {"s.css", "text/css"},
        {"v.sbc", "audio/vnd.octel.sbc"},
        {"noext", "text/html;charset=UTF-8"},
        {"dot.", "text/html;charset=UTF-8"},
        {"", "text/html;charset=UTF-8"},
    };
    // The last extension counts, whatever its case, and a name without a known one gets the HTML
    // type, as does null.
    for (const auto &c : cases) EXPECT_STREQ(Ov_Http_GetMimeType(c.name), c.type) << c.name;
    EXPECT_STREQ(Ov_Http_GetMimeType(nullptr), "text/html;charset=UTF-8");
    EXPECT_EQ(Ov_Http_HexDigit(10), 'A');
    EXPECT_EQ(Ov_Http_HexDigit(9), '9');
    EXPECT_EQ(Ov_Http_HexValue('f'), 15);
    EXPECT_EQ(Ov_Http_HexValue('F'), 15);
    EXPECT_EQ(Ov_Http_HexValue('g'), -1);
    // The first digit is the high one: 4 * 16 + 1 is 0x41. One bad digit spoils the pair.
    EXPECT_EQ(Ov_Http_HexPairValue('4', '1'), 0x41);
    EXPECT_EQ(Ov_Http_HexPairValue('4', 'z'), -1);
    EXPECT_EQ(Ov_Http_GetFragmentChar(), '#');
}

TEST(Http, UrlPathsBecomeLocalPathsInsideTheRoot) {
    const struct {
        const char *path;
        eOvStatus status;
        const char *local;
    } cases[] = {
        {"/a/b/", kov_ok, "r#a#b"},
        {"/a%41/x?query/ignored", kov_ok, "r#aA#x"},
        {"/%2e%2e/secret", kov_not_permitted, nullptr},
        {"/a/../b", kov_not_permitted, nullptr},
        {"/100%zz", kov_ok, "r#100%zz"},
        {nullptr, kov_ok, "r"},
    };
    // Escapes are decoded before the check for "..", so "%2e%2e" is refused like the plain form,
    // while the malformed "%zz" stays as it is. The query and a trailing slash are dropped, and
    // the separator "#" makes the replaced slashes visible.
    for (const auto &c : cases) {
        char buffer[32];
        ASSERT_EQ(Ov_Http_UrlPathToLocal(c.path, "r", '#', buffer, sizeof buffer), c.status)
            << (c.path ? c.path : "(null)");
        // The buffer starts uninitialised, so it is compared only where the table expects a path.
        if (c.local) {
            EXPECT_STREQ(buffer, c.local);
        }
    }
    char small[6];
    EXPECT_EQ(Ov_Http_UrlPathToLocal("/abcdef", "r", '/', small, sizeof small), kov_no_mem);
    // The full result "r/abcdef" needs nine bytes; the call reports the shortage but leaves the
    // first five characters, terminated.
    EXPECT_STREQ(small, "r/abc");
    EXPECT_EQ(Ov_Http_UrlPathToLocal("/a", nullptr, '/', small, sizeof small), kov_fail);

    char name[32];
    // The result does not mean success: the same 13 characters give false with 32 bytes and true
    // with 14, where the name fills the buffer.
    EXPECT_FALSE(Ov_Http_MakeDavTempName(name, sizeof name, "/up", 7));
    EXPECT_STREQ(name, "/up/7.davtemp");
    EXPECT_TRUE(Ov_Http_MakeDavTempName(name, 14, "/up", 7)) << "13 characters in 14 bytes";
    EXPECT_TRUE(Ov_Http_IsDavTempName("/up/7.davtemp"));
    // The bare suffix counts as a temporary name; the dot and the lower case are required.
    EXPECT_TRUE(Ov_Http_IsDavTempName(".davtemp"));
    EXPECT_FALSE(Ov_Http_IsDavTempName("x.DAVTEMP"));
    EXPECT_FALSE(Ov_Http_IsDavTempName("davtemp"));
}

TEST(Http, Base64) {
    uint8_t bytes[8];
    // Eight characters are two groups, and the one "=" takes a byte off the last: 3 + 2 = 5.
    EXPECT_EQ(Ov_Http_DecodeBase64(bytes, sizeof bytes, "aGVsbG8="), 5);
    EXPECT_EQ(std::string((char *)bytes, 5), "hello");
    EXPECT_EQ(Ov_Http_DecodeBase64(bytes, sizeof bytes, "a$=="), -1);
    EXPECT_EQ(Ov_Http_DecodeBase64(bytes, 3, "aGVsbG8="), -1);
    char text[12];
    // Five bytes round up to two groups of four characters; the returned 8 leaves out the
    // terminator.
    EXPECT_EQ(Ov_Http_EncodeBase64(text, sizeof text, "hello", 5, 0), 8);
    EXPECT_STREQ(text, "aGVsbG8=");
    EXPECT_EQ(Ov_Http_EncodeBase64(text, 8, "hello", 5, 0), -1) << "no room for the terminator";
}

TEST(System, FirmwareVersionAndTheSharedValue) {
    uint8_t major = 0;
    uint16_t minor = 0, patch = 0, build = 0;
    ASSERT_EQ(Ovpub_System_GetFirmwareVersion(&major, &minor, &patch, &build), kov_ok);
    // These numbers are fixed expectations, so they must change together with the version that the
    // system reports.
    EXPECT_EQ(major, 35);
    EXPECT_EQ(minor, 255);
    EXPECT_EQ(patch, 1);
    EXPECT_EQ(build, 1207);
    EXPECT_EQ(Ovpub_System_GetFirmwareVersion(nullptr, nullptr, nullptr, nullptr),
              kov_invalid_param);
    int32_t value = 0;
    ASSERT_EQ(Ovpub_System_SetSharedValue(-42), kov_ok);
    ASSERT_EQ(Ovpub_System_GetSharedValue(&value), kov_ok);
    EXPECT_EQ(value, -42);
    // A null output gives a different status here than in the version call above.
    EXPECT_EQ(Ovpub_System_GetSharedValue(nullptr), kov_invalid_handle);
}

} // namespace
