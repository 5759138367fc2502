/*
 * Checks that line wrapping in PagePicture never starts a line with closing punctuation.
 * LineStarts lays out one text run at a given width and reads back each line's text by hit-testing
 * down the page. The test then sweeps a range of widths over several punctuated strings.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/browser/page_picture.h"

namespace {

using cefimpl::ContentRun;
using cefimpl::FrameSnapshot;
using cefimpl::HitResult;
using cefimpl::HtmlDocument;
using cefimpl::PagePicture;

// The text of each laid-out line of a one-run page `width` pixels wide, read back line by line at its start.
std::vector<std::wstring> LineStarts(const std::wstring& text, int width) {
  // The page is one run inside a root frame snapshot, so every laid-out box belongs to that run.
  auto document = std::make_shared<HtmlDocument>();
  ContentRun run;
  run.text = text;
  document->runs.push_back(run);
  FrameSnapshot root;
  root.document = document;
  PagePicture picture;
  picture.Layout(root, width, 1.0f, 1.0);
  std::vector<std::wstring> lines;
  // The probe starts at (9, 9) and then steps one pixel below each hit box, so each line is read
  // once. The loop ends at the first point with no box.
  for (int y = 9;;) {
    HitResult hit = picture.HitTest(9, y);
    if (!hit.box) return lines;
    lines.push_back(hit.box->text);
    y = hit.box_rect_in_view.bottom + 1;
  }
}

}  // namespace

TEST(PagePicture, ClosingPunctuationStaysWithTheCharacterBeforeIt) {
  const struct {
    const wchar_t* text;
    std::wstring closing;
  } cases[] = {
      {L"网吧公告：今天晚上十点以后全场八折优惠。欢迎各位会员光临本店。", L"。"},
      {L"请注意，本店已开通会员充值服务，详情请咨询前台，谢谢，再见，", L"，"},
      {L"会员（普通）会员（白金）会员（钻石）会员（至尊）会员（黑金）", L"）"},
      {L"新游戏上线了！快来体验吧！活动火热进行中！名额有限！先到先得！", L"！"},
  };
  for (const auto& c : cases) {
    int wrapped = 0;
    // The widths run from 60 to 400 in steps of 3, to move the break to many positions in each
    // string.
    for (int width = 60; width <= 400; width += 3) {
      const std::vector<std::wstring> lines = LineStarts(c.text, width);
      ASSERT_FALSE(lines.empty()) << width;
      // This counts the widths that wrapped at all. Without at least one, the check below would
      // pass on nothing.
      wrapped += lines.size() > 1;
      for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_NE(lines[i].substr(0, 1), c.closing) << "width " << width << ", line " << i;
    }
    EXPECT_GT(wrapped, 0) << "no width wrapped the text";
  }
}
