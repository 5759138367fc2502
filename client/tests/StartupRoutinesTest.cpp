// The start-up routines without a running program: the folder removal, the dump's name and the process queries.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "CrashHandler.h"
#include "FolderTree.h"
#include "MenuProgram.h"
#include "ProcessQueries.h"

namespace fs = std::filesystem;

namespace {

// A folder of its own under the temporary folder, removed with the object; owned by the test.
class ScratchFolder {
 public:
  // GetTempPathW's answer ends in a backslash, so the stem joins it directly; the tick-count
  // suffix keeps folders from separate runs apart.
  explicit ScratchFolder(const wchar_t* stem) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    m_path = std::wstring(temp) + stem + L"-" + std::to_wstring(GetTickCount());
    fs::create_directories(fs::path(m_path));
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(fs::path(m_path), ignored);
  }
  // Copying is deleted so that exactly one object removes the folder.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::wstring& Path() const { return m_path; }

 private:
  std::wstring m_path;
};

// Covers nested folders, a file named "..name" that must be deleted as a file rather than taken
// for "." or "..", and paths with and without a trailing backslash.
TEST(DeleteFolderTree, RemovesEverythingBelowAndTheFolder) {
  const ScratchFolder scratch(L"tree");
  const std::wstring& root = scratch.Path();
  fs::create_directories(fs::path(root + L"\\tmp\\a\\b\\c"));
  WriteTextFile(root + L"\\tmp\\one.txt", "1");
  WriteTextFile(root + L"\\tmp\\a\\b\\c\\two.txt", "2");
  WriteTextFile(root + L"\\tmp\\..name", "dots are not . or ..");
  EXPECT_TRUE(DeleteFolderTree((root + L"\\tmp\\").c_str()));
  EXPECT_FALSE(FileExists(root + L"\\tmp"));
  fs::create_directories(fs::path(root + L"\\plain"));
  EXPECT_TRUE(DeleteFolderTree((root + L"\\plain").c_str())) << "without a trailing backslash";
  EXPECT_FALSE(FileExists(root + L"\\plain"));
}

// One link sits inside the tree and one is itself the given folder; either link may be removed or
// left, but the files under "outside" must survive both calls.
TEST(DeleteFolderTree, NeverFollowsALinkToAFolderOutside) {
  const ScratchFolder scratch(L"tree-link");
  const std::wstring& root = scratch.Path();
  fs::create_directories(fs::path(root + L"\\outside\\inner"));
  WriteTextFile(root + L"\\outside\\keep.txt", "k");
  WriteTextFile(root + L"\\outside\\inner\\keep2.txt", "k");
  fs::create_directories(fs::path(root + L"\\tmp\\sub"));
  ASSERT_TRUE(PlantFolderLink(root + L"\\tmp\\sub\\link", root + L"\\outside"));
  ASSERT_TRUE(PlantFolderLink(root + L"\\tmpLink", root + L"\\outside"));
  WriteTextFile(root + L"\\tmp\\sub\\gone.txt", "g");
  EXPECT_TRUE(DeleteFolderTree((root + L"\\tmp\\").c_str()));
  EXPECT_FALSE(FileExists(root + L"\\tmp\\sub\\gone.txt"));
  EXPECT_TRUE(LinkGoneOrUntouched(root + L"\\tmp\\sub\\link"));
  // The folder given being a link itself: only the link may go.
  DeleteFolderTree((root + L"\\tmpLink\\").c_str());
  EXPECT_TRUE(LinkGoneOrUntouched(root + L"\\tmpLink"));
  EXPECT_TRUE(FileExists(root + L"\\outside\\keep.txt"));
  EXPECT_TRUE(FileExists(root + L"\\outside\\inner\\keep2.txt"));
}

// A read-only file is not deleted, yet the call still answers true; the folders holding it stay
// because they are not empty.
TEST(DeleteFolderTree, ReadOnlyFilesStayAndSoDoTheirFolders) {
  const ScratchFolder scratch(L"tree-readonly");
  const std::wstring& root = scratch.Path();
  fs::create_directories(fs::path(root + L"\\tmp\\locked"));
  WriteTextFile(root + L"\\tmp\\locked\\ro.txt", "r");
  WriteTextFile(root + L"\\tmp\\gone.txt", "g");
  ASSERT_TRUE(SetFileAttributesW((root + L"\\tmp\\locked\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(DeleteFolderTree((root + L"\\tmp").c_str()));
  EXPECT_TRUE(FileExists(root + L"\\tmp\\locked\\ro.txt"));
  EXPECT_FALSE(FileExists(root + L"\\tmp\\gone.txt"));
  // Clearing the attribute lets ScratchFolder's remove_all delete the file afterwards.
  SetFileAttributesW((root + L"\\tmp\\locked\\ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Null, empty and absent paths all answer false.
TEST(DeleteFolderTree, NothingToDeleteAnswersFalse) {
  EXPECT_FALSE(DeleteFolderTree(nullptr));
  EXPECT_FALSE(DeleteFolderTree(L""));
  const ScratchFolder scratch(L"tree-missing");
  EXPECT_FALSE(DeleteFolderTree((scratch.Path() + L"\\absent\\").c_str()));
}

// The ".exe" extension is replaced while dots in the folder and program names stay, and each time
// field is zero-padded: 2024-03-02 08:05:09 gives 20240302080509.
TEST(CrashDumpPath, ProgramNameWithTheUtcTime) {
  SYSTEMTIME t{};
  t.wYear = 2024, t.wMonth = 1, t.wDay = 31, t.wHour = 23, t.wMinute = 59, t.wSecond = 59;
  EXPECT_EQ(CrashDumpPath(L"C:\\Menu\\VornMenu.exe", t), L"C:\\Menu\\VornMenu20240131235959.dmp");
  t.wYear = 2024, t.wMonth = 3, t.wDay = 2, t.wHour = 8, t.wMinute = 5, t.wSecond = 9;
  EXPECT_EQ(CrashDumpPath(L"C:\\Menu\\VornMenu.exe", t), L"C:\\Menu\\VornMenu20240302080509.dmp");
  EXPECT_EQ(CrashDumpPath(L"C:\\a.b\\Vorn.Menu.exe", t), L"C:\\a.b\\Vorn.Menu20240302080509.dmp");
}

TEST(ProcessQueries, ParentAndProgramNameOfAProcess) {
  PROCESS_INFORMATION child{};
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --gtest_list_tests";
  // The child is started suspended with --gtest_list_tests, so it runs no tests; it exists only to
  // be queried and is then terminated.
  ASSERT_TRUE(CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                             &startup, &child));
  EXPECT_EQ(GetParentProcessId(child.dwProcessId), static_cast<int32_t>(GetCurrentProcessId()));
  wchar_t name[MAX_PATH] = {};
  EXPECT_TRUE(GetProcessExeName(child.dwProcessId, name, MAX_PATH));
  // Only the file name is compared, since the test expects GetProcessExeName to give the program's
  // name without its folder.
  EXPECT_STREQ(name, fs::path(self).filename().c_str());
  TerminateProcess(child.hProcess, 0);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  EXPECT_EQ(GetParentProcessId(0xFFFFFFF0u), -1) << "a process that cannot be opened";
  EXPECT_FALSE(GetProcessExeName(0xFFFFFFF0u, name, MAX_PATH));
}

}  // namespace
