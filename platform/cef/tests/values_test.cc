/*
 * Checks how list values grow, nest and copy, and how they survive the wire encoding. The first
 * tests build lists with the public value API. The later ones pass a process message or a
 * context-create message through the ipc encoder and decoder and read the result back. A received
 * message must be a read-only deep copy. Truncated, padded or overly deep payloads must be
 * refused.
 */
#include "include/cef_process_message.h"
#include "include/cef_values.h"

#include <gtest/gtest.h>

#include "src/common/values_impl.h"
#include "src/ipc/messages.h"

namespace {

// Setting index 2 on an empty list grows it to size 3, so indexes 0 and 1 read as null. Index 3 is
// past the end and reads as invalid, while GetInt at 7 yields 0 instead of failing.
TEST(CefListValue, SettingPastTheEndFillsTheGapWithNullsAndReadingPastItIsInvalid) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  EXPECT_TRUE(list->SetString(2, "x"));
  EXPECT_EQ(list->GetSize(), 3u);
  EXPECT_EQ(list->GetType(0), VTYPE_NULL);
  EXPECT_EQ(list->GetType(1), VTYPE_NULL);
  EXPECT_EQ(list->GetType(2), VTYPE_STRING);
  EXPECT_EQ(list->GetType(3), VTYPE_INVALID);
  EXPECT_EQ(list->GetInt(7), 0);
  // Growing from 3 to 5 entries fills the new slots with null, as index 4 shows.
  EXPECT_TRUE(list->SetSize(5));
  EXPECT_EQ(list->GetType(4), VTYPE_NULL);
}

// An unowned list set into another is taken over, which leaves the original reference invalid. A
// list obtained through GetList is owned, so setting it elsewhere copies it.
TEST(CefListValue, ANestedListIsTakenOverWhenUnownedAndCopiedWhenOwned) {
  CefRefPtr<CefListValue> inner = CefListValue::Create();
  inner->SetInt(0, 7);
  CefRefPtr<CefListValue> outer = CefListValue::Create();
  EXPECT_TRUE(outer->SetList(0, inner));
  EXPECT_FALSE(inner->IsValid());  // its data now belongs to the outer list
  CefRefPtr<CefListValue> child = outer->GetList(0);
  EXPECT_TRUE(child->IsOwned());
  child->SetInt(1, 8);  // a child reference changes the list in place
  EXPECT_EQ(outer->GetList(0)->GetInt(1), 8);
  CefRefPtr<CefListValue> other = CefListValue::Create();
  other->SetList(0, child);  // owned: copied
  child->SetInt(2, 9);
  // other got its copy while child held two entries, so the later SetInt(2, 9) through child grows
  // only outer's list, to 3.
  EXPECT_EQ(other->GetList(0)->GetSize(), 2u);
  EXPECT_EQ(outer->GetList(0)->GetSize(), 3u);
  // Copy gives equal contents in a distinct object, so IsEqual holds and IsSame does not.
  CefRefPtr<CefListValue> copy = outer->Copy();
  EXPECT_TRUE(copy->IsEqual(outer));
  EXPECT_FALSE(copy->IsSame(outer));
}

TEST(CefListValue, AReceivedMessageIsADeepReadOnlyCopy) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("Call");
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  args->SetInt(0, -1);
  CefRefPtr<CefListValue> nested = CefListValue::Create();
  nested->SetDouble(0, 2.5);
  nested->SetString(1, L"\u4e2d\U0001F600");
  args->SetList(1, nested);
  // Index 2 is never set, so the received list must show a null there.
  args->SetBool(3, true);
  // Browser id 4 and frame id 9 travel beside the name and arguments and are checked after
  // decoding.
  cefimpl::ipc::ProcessMessage wire{4, 9, message->GetName(), args};
  cefimpl::ipc::Message encoded =
      cefimpl::ipc::EncodeProcessMessage(wire, cefimpl::ipc::MessageType::kProcessMessageToBrowser);
  args->SetInt(0, 99);  // changes after sending do not travel
  cefimpl::ipc::ProcessMessage decoded;
  ASSERT_TRUE(cefimpl::ipc::Decode(encoded, &decoded));
  CefRefPtr<CefProcessMessage> received = cefimpl::MakeReceivedProcessMessage(decoded.name, decoded.arguments);
  CefRefPtr<CefListValue> got = received->GetArgumentList();
  EXPECT_EQ(received->GetName().ToString(), "Call");
  EXPECT_EQ(decoded.browser_id, 4);
  EXPECT_EQ(decoded.frame_id, 9);
  EXPECT_EQ(got->GetInt(0), -1);
  EXPECT_EQ(got->GetList(1)->GetDouble(0), 2.5);
  EXPECT_EQ(got->GetList(1)->GetString(1).ToWString(), std::wstring(L"\u4e2d\U0001F600"));
  EXPECT_EQ(got->GetType(2), VTYPE_NULL);
  EXPECT_TRUE(got->GetBool(3));
  // Read-only reaches nested lists too, so both setters below fail, while a Copy of the received
  // message is writable again.
  EXPECT_TRUE(received->IsReadOnly());
  EXPECT_FALSE(got->SetInt(0, 5));
  EXPECT_FALSE(got->GetList(1)->SetInt(0, 5));
  EXPECT_FALSE(received->Copy()->IsReadOnly());
}

TEST(Pickle, MalformedOrTruncatedPayloadsAreRefused) {
  cefimpl::ipc::ContextCreate create;
  create.browser_id = 1, create.frame_id = 2, create.url = "http://a/", create.name = "n";
  create.scripts.push_back(cefimpl::ipc::PageScript{"http://a/s.js", "var x = 1;", 3});
  cefimpl::ipc::Message message = cefimpl::ipc::Encode(create);
  cefimpl::ipc::ContextCreate back;
  ASSERT_TRUE(cefimpl::ipc::Decode(message, &back));
  ASSERT_EQ(back.scripts.size(), 1u);
  EXPECT_EQ(back.scripts[0].code.ToString(), "var x = 1;");
  EXPECT_EQ(back.scripts[0].start_line, 3);
  // Every third prefix length, from the empty payload up to one byte short, must fail to decode.
  // The cut is printed with any failure.
  for (size_t cut = 0; cut < message.payload.size(); cut += 3) {
    cefimpl::ipc::Message truncated{message.type,
                                    std::vector<uint8_t>(message.payload.begin(), message.payload.begin() + cut)};
    cefimpl::ipc::ContextCreate ignored;
    EXPECT_FALSE(cefimpl::ipc::Decode(truncated, &ignored)) << cut;
  }
  // A single trailing zero byte after a complete payload is refused as well.
  cefimpl::ipc::Message extra = message;
  extra.payload.push_back(0);
  EXPECT_FALSE(cefimpl::ipc::Decode(extra, &back));
}

TEST(Pickle, DeepValueTreesAreRefusedRatherThanExhaustingTheStack) {
  CefRefPtr<CefListValue> root = CefListValue::Create();
  CefRefPtr<CefListValue> level = root;
  // Each pass sets a fresh unowned list at index 0, which is taken over. level then follows the
  // owned child, so the next list goes one level deeper, 100 levels below root. Encoding still
  // produces a message, but decoding must refuse it.
  for (int i = 0; i < 100; ++i) {
    CefRefPtr<CefListValue> next = CefListValue::Create();
    level->SetList(0, next);
    level = level->GetList(0);
  }
  cefimpl::ipc::ProcessMessage wire{1, 1, "deep", root};
  cefimpl::ipc::Message encoded =
      cefimpl::ipc::EncodeProcessMessage(wire, cefimpl::ipc::MessageType::kProcessMessageToBrowser);
  cefimpl::ipc::ProcessMessage decoded;
  EXPECT_FALSE(cefimpl::ipc::Decode(encoded, &decoded));
}

}  // namespace
