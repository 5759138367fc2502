// The kit's parsers and its zip reader, and delegates, without windows.
#include <gtest/gtest.h>

#include <zlib.h>

#include "Attributes.h"
#include "UIlib.h"
#include "ZipArchive.h"

namespace kit = DUIKIT_NAMESPACE;

namespace {

// A zip of stored entries, written here so a test can break it on purpose.
std::vector<uint8_t> StoredZip(const std::vector<std::pair<std::string, std::string>>& files) {
  // Local headers and data are appended to zip, while the central directory is built in a separate
  // buffer and appended after the last entry.
  std::vector<uint8_t> zip, directory;
  // Writes a 16-bit value little-endian, low byte first.
  auto put16 = [](std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
  };
  // Writes a 32-bit value as two 16-bit halves, low half first, so 0x04034b50 comes out as the
  // bytes 50 4b 03 04.
  auto put32 = [&](std::vector<uint8_t>& v, uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
  };
  // Each entry is written stored, without compression, so the compressed and uncompressed size
  // fields both hold data.size().
  for (const auto& [name, data] : files) {
    // The directory entry records where this entry's local header starts.
    uint32_t offset = static_cast<uint32_t>(zip.size());
    // zlib's crc32 with an initial value of 0 gives the standard zip CRC of the data.
    uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    put32(zip, 0x04034b50);
    // Version needed 20, then flags, method (0 means stored), time and date, all zero. With the
    // signature, CRC, two sizes and two lengths, this makes a fixed 30-byte local header.
    for (uint32_t v : {20u, 0u, 0u, 0u, 0u}) put16(zip, v);
    put32(zip, crc);
    put32(zip, static_cast<uint32_t>(data.size()));
    put32(zip, static_cast<uint32_t>(data.size()));
    put16(zip, static_cast<uint32_t>(name.size()));
    put16(zip, 0);
    zip.insert(zip.end(), name.begin(), name.end());
    zip.insert(zip.end(), data.begin(), data.end());
    put32(directory, 0x02014b50);
    // Version made by, version needed, flags, method, time and date.
    for (uint32_t v : {20u, 20u, 0u, 0u, 0u, 0u}) put16(directory, v);
    put32(directory, crc);
    put32(directory, static_cast<uint32_t>(data.size()));
    put32(directory, static_cast<uint32_t>(data.size()));
    put16(directory, static_cast<uint32_t>(name.size()));
    // Extra-field length, comment length, start disk and internal attributes, followed by 32-bit
    // external attributes of 0 and then the header offset.
    for (uint32_t v : {0u, 0u, 0u, 0u}) put16(directory, v);
    put32(directory, 0);
    put32(directory, offset);
    directory.insert(directory.end(), name.begin(), name.end());
  }
  // The 22-byte end record: two disk numbers of 0, the entry count twice, the directory's size and
  // offset, and a comment length of 0.
  uint32_t directoryOffset = static_cast<uint32_t>(zip.size());
  zip.insert(zip.end(), directory.begin(), directory.end());
  put32(zip, 0x06054b50);
  put16(zip, 0);
  put16(zip, 0);
  put16(zip, static_cast<uint32_t>(files.size()));
  put16(zip, static_cast<uint32_t>(files.size()));
  put32(zip, static_cast<uint32_t>(directory.size()));
  put32(zip, directoryOffset);
  put16(zip, 0);
  return zip;
}

// Copies the bytes into a std::string so tests can use find and ==.
std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

// Looks up a ZIPRES resource in the executable. Without one it returns an archive over nullptr and
// 0 bytes, which the tests show is not valid.
kit::ZipArchive ZipResource(int id) {
  HRSRC res = ::FindResourceW(nullptr, MAKEINTRESOURCEW(id), L"ZIPRES");
  return res ? kit::ZipArchive(::LockResource(::LoadResource(nullptr, res)), ::SizeofResource(nullptr, res))
             : kit::ZipArchive(nullptr, 0);
}

TEST(ZipArchive, ReadsTheDeflatedEntriesThatTheBuildZipped) {
  kit::ZipArchive zip = ZipResource(201);
  ASSERT_TRUE(zip.IsValid());
  std::vector<uint8_t> out;
  // Windows-style names, in any case, find the entry "Dialogs/Nested.xml".
  ASSERT_TRUE(zip.Extract(L"Dialogs\\NESTED.xml", out));
  EXPECT_NE(Text(out).find("<Label name=\"nested\""), std::string::npos);
  // A leading "./" is accepted. Bytes 1 to 3 of a PNG file are the letters PNG.
  ASSERT_TRUE(zip.Extract(L"./res/states.png", out));
  EXPECT_EQ(Text(out).substr(1, 3), "PNG");
  EXPECT_FALSE(zip.Extract(L"Dialogs", out)) << "folders are no entries";

  // The library's skin folder also holds the CMakeLists.txt that zips it; the archive holds the two skins only.
  kit::ZipArchive library = ZipResource(101);
  // The library archive holds exactly two entries.
  EXPECT_EQ(library.GetCount(), 2u);
  EXPECT_TRUE(library.Extract(L"ChildWebWnd.xml", out));
  EXPECT_TRUE(library.Extract(L"MsgPumpWnd.xml", out));
  EXPECT_FALSE(library.Extract(L"CMakeLists.txt", out));
}

TEST(ZipArchive, StoredEntriesAndBrokenArchives) {
  // a.xml has 9 bytes of data and empty.txt has none.
  std::vector<uint8_t> good = StoredZip({{"a.xml", "<Window/>"}, {"empty.txt", ""}});
  std::vector<uint8_t> out;
  kit::ZipArchive zip(good.data(), good.size());
  EXPECT_EQ(zip.GetCount(), 2u);
  // The name matches regardless of case.
  ASSERT_TRUE(zip.Extract(L"A.XML", out));
  EXPECT_EQ(Text(out), "<Window/>");
  EXPECT_TRUE(zip.Extract(L"empty.txt", out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(zip.Extract(L"b.xml", out));

  std::vector<uint8_t> corrupt = good;
  // 30 is the fixed local header and 5 is the length of "a.xml", so offset 37 is the third byte of
  // a.xml's data.
  corrupt[30 + 5 + 2] ^= 0x20;  // a byte of a.xml's data: its CRC no longer matches
  EXPECT_FALSE(kit::ZipArchive(corrupt.data(), corrupt.size()).Extract(L"a.xml", out));

  // Cutting the last 30 bytes removes the whole 22-byte end record and part of the directory.
  std::vector<uint8_t> truncated(good.begin(), good.end() - 30);
  EXPECT_FALSE(kit::ZipArchive(truncated.data(), truncated.size()).IsValid());
  EXPECT_FALSE(kit::ZipArchive(nullptr, 0).IsValid());
  const char junk[] = "not a zip at all, but long enough to be searched";
  // Input that is long enough to search but contains no zip structure is rejected.
  EXPECT_FALSE(kit::ZipArchive(junk, sizeof(junk)).IsValid());
}

TEST(Attributes, ColoursRectsAndSizes) {
  struct ColourCase {
    const wchar_t* text;
    DWORD argb;
  };
  // A colour may start with "#", "0x" or nothing. Six hex digits get an alpha of FF, as "#FF0000"
  // becomes 0xFFFF0000. Unparsable and empty text give 0.
  const ColourCase colours[] = {
      {L"#ffffffff", 0xFFFFFFFF},
      {L"0x7f000000", 0x7F000000},
      {L"01ffffff", 0x01FFFFFF},
      {L"#FF0000", 0xFFFF0000},
      {L"ff00ff00", 0xFF00FF00},
      {L"nonsense", 0},
      {L"", 0},
  };
  for (const ColourCase& c : colours) {
    EXPECT_EQ(kit::attr::ParseColor(c.text), c.argb) << std::string(c.text, c.text + wcslen(c.text));
  }
  // The "?" field becomes 0, and the space before 28 is skipped.
  RECT rc = kit::attr::ParseRect(L"3,?,31, 28");
  EXPECT_EQ(rc.left, 3);
  EXPECT_EQ(rc.top, 0);
  EXPECT_EQ(rc.right, 31);
  EXPECT_EQ(rc.bottom, 28);
  // Negative values are kept as they are.
  rc = kit::attr::ParseRect(L"0,0,0,-1");
  EXPECT_EQ(rc.bottom, -1);
  // A single number sets cx and leaves cy at 0.
  SIZE size = kit::attr::ParseSize(L"800");
  EXPECT_EQ(size.cx, 800);
  EXPECT_EQ(size.cy, 0);
  // "TRUE" is accepted in any case, but "1" counts as false.
  EXPECT_TRUE(kit::attr::ParseBool(L"TRUE"));
  EXPECT_FALSE(kit::attr::ParseBool(L"1"));
}

TEST(Attributes, AttributeListsAndImageDescriptions) {
  // Single quotes work, and a double-quoted value may contain an apostrophe. The unquoted
  // "broken=x" ends parsing, so d is never read.
  auto list = kit::attr::ParseList(L" a=\"1\"  b='two words' c=\"it's\" broken=x d=\"4\"");
  ASSERT_EQ(list.size(), 3u) << "parsing stops at the malformed pair";
  EXPECT_EQ(list[1].first, L"b");
  EXPECT_EQ(list[1].second, L"two words");
  EXPECT_EQ(list[2].second, L"it's");

  // A bare path sets only the file, and fade defaults to 255.
  kit::attr::ImageSpec plain = kit::attr::ParseImage(L"res/btn_min.png");
  EXPECT_EQ(plain.file, L"res/btn_min.png");
  EXPECT_EQ(plain.fade, 255);
  // The key='value' form fills source and dest as left,top,right,bottom and sets fade.
  kit::attr::ImageSpec full =
      kit::attr::ParseImage(L"file='res/btn_min.png' source='0,28,28,56' dest='1,2,3,4' fade='128'");
  EXPECT_EQ(full.file, L"res/btn_min.png");
  EXPECT_EQ(full.source.top, 28);
  EXPECT_EQ(full.source.bottom, 56);
  EXPECT_EQ(full.dest.right, 3);
  EXPECT_EQ(full.fade, 128);
}

namespace {

// Records each call as "type:wParam:lParam" and answers with answer.
struct Listener {
  bool OnEvent(kit::TNotifyUI* msg, WPARAM wParam, LPARAM lParam) {
    heard.push_back(std::wstring(msg->sType.GetData()) + L":" + std::to_wstring(wParam) + L":" +
                    std::to_wstring(lParam));
    return answer;
  }
  bool answer = true;
  std::vector<std::wstring> heard;
};

// Builds a notification with only its type set and every other field null or zero.
kit::TNotifyUI Notification(LPCTSTR type) { return kit::TNotifyUI{type, nullptr, 0, POINT{0, 0}, 0, 0}; }

}  // namespace

TEST(Delegate, FiltersByTypeKeepsItsValuesAndStopsTheSourceWhenItAnswersFalse) {
  Listener clicks, all, last;
  kit::CEventSource source;
  EXPECT_TRUE(source.IsEmpty());
  // Three delegates: clicks takes only click, all has an empty filter and the bound values 5 and
  // 6, and last has no filter and no values.
  source += kit::MakeDelegate(&clicks, &Listener::OnEvent, DUI_MSGTYPE_CLICK);
  source += kit::MakeDelegate(&all, &Listener::OnEvent, _T(""), 5, 6);
  source += kit::MakeDelegate(&last, &Listener::OnEvent);

  kit::TNotifyUI click = Notification(DUI_MSGTYPE_CLICK);
  kit::TNotifyUI other = Notification(_T("other"));
  // The source returns true while every delegate it calls answers true.
  EXPECT_TRUE(source(&click));
  EXPECT_TRUE(source(&other));
  // A delegate whose filter does not match is skipped, and the delegates after it still run.
  EXPECT_EQ(clicks.heard, std::vector<std::wstring>{L"click:0:0"}) << "a type filter lets other types pass";
  EXPECT_EQ(all.heard, (std::vector<std::wstring>{L"click:5:6", L"other:5:6"}));

  // Once all answers false, the source returns false and never calls last, so last keeps its two
  // earlier entries.
  all.answer = false;
  EXPECT_FALSE(source(&click));
  EXPECT_EQ(last.heard.size(), 2u) << "a delegate answering false stops the ones after it";
}
