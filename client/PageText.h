// The JSON texts the client hands to the page function "JsHandleCallback": built from narrow texts in the ANSI
// code page, written with jsoncpp's StyledWriter (members in key order, three-space indentation).
#pragma once

#include <json/json.h>

#include <string>

// A JSON text value of an ANSI text (carried as UTF-8 inside jsoncpp); empty when the text does not convert.
Json::Value AnsiJson(const std::string& ansi);

// The styled text of a value. Every character above 0x7F comes out as a \u escape, so the text reads the same
// in every code page.
std::string WritePageText(const Json::Value& value);

// {"fn": "clientMsg_handle", "task_id": taskId, "pars": {"Info": info, "data": data}}
Json::Value ClientMsgText(const std::string& info, const std::string& taskId, const Json::Value& data);
