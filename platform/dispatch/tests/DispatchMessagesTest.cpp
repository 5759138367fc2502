// The public header that the client includes: the main window's numbers and the records' member order.
#include "QV_DispatchMessages.h"

#include <gtest/gtest.h>

namespace dispatch {
namespace {

// Each constant is compared with its literal number, so any change to the public header shows up
// here.
TEST(DispatchMessagesTest, NumbersAreTheMainWindowsOwn) {
  struct Number {
    UINT message;
    UINT expected;
  };
  const Number numbers[] = {
      {kMainWndMessageBase, 6024}, {WM_SSGAMERUN_REQUEST, 6039}, {WM_SHOWMAINWINDOW, 6040},
      {WM_FORCE_RESTART, 6043},    {WM_UPDATE_GAME, 6044},       {WM_UPDATE_GAME_ERROR, 6045},
      {WM_RUN_BKGAME, 6047},       {WM_GAME_ERROR, 6049},        {WM_GET_BROWSER_ID, 6050},
      {WM_MINIWIN_SHOW, 6053},     {WM_MINIWIN_HIDE, 6054},      {WM_QUERY_INTERFACE_CALLBACK, 6056},
      {WM_PIPE_NOT_EXIST, 6057},   {WM_PIPE_READY, 6058},        {WM_CHECK_BROWSER_READY, 6059},
  };
  for (const Number& number : numbers) EXPECT_EQ(number.message, number.expected);
}

TEST(DispatchMessagesTest, RecordsKeepTheirMemberOrder) {
  // Aggregate initialisation fills members in declaration order, so joining them in that order
  // catches any swap of text members.
  GameEvent game{"name", "param", "from", "showid", "guid", "task_id"};
  EXPECT_EQ(game.name + game.param + game.from + game.showid + game.guid + game.task_id,
            "nameparamfromshowidguidtask_id");
  // The four values differ in type or content, so a reordered member either fails to compile or
  // fails one of the expectations below.
  QueryInterfaceReply query{-3, true, "7", "FC_CLOSE"};
  EXPECT_EQ(query.browserId, -3);
  EXPECT_TRUE(query.isSupport);
  EXPECT_EQ(query.task_id, "7");
  EXPECT_EQ(query.interface, "FC_CLOSE");
  static_assert(sizeof(query.browserId) == 4, "the browser id is 32 bits");
}

}  // namespace
}  // namespace dispatch
