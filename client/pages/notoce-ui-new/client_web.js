// The notice page's functions. The client first gives the form data (a JSON text whose "title" is the notice's
// title), then the editor content (the notice's HTML, percent-encoded UTF-8).
var notice = typeof noticeState !== "undefined" ? noticeState : {
  title: "",
  content: "",
  script: document.URL.replace(/[^\/]*$/, "client_web.js")
};

function SetFormData(text) {
  var form = JSON.parse(text);
  notice.title = typeof form.title === "string" ? form.title : "";
}

function SetEditorContent(encoded) {
  try {
    notice.content = decodeURIComponent(encoded);
  } catch (e) {
    notice.content = encoded;
  }
  showNotice();
}

function escapeHtml(text) {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

// Where the engine has a document tree the texts go into it; an engine without one gets the notice as a new
// document that carries these functions and the texts along.
function showNotice() {
  if (document.getElementById) {
    document.getElementById("notice-title").textContent = notice.title;
    document.getElementById("notice-content").innerHTML = notice.content;
    return;
  }
  var state = JSON.stringify(notice).replace(/</g, "\\u003c");
  var html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + escapeHtml(notice.title) +
      "</title></head><body style=\"background-color:#fff8e7\"><div>" + escapeHtml(notice.title) + "</div><div>" +
      notice.content + "</div><script>var noticeState = " + state + ";</script><script src=\"" + notice.script +
      "\"></script></body></html>";
  location.replace("data:text/html;charset=utf-8," + encodeURIComponent(html));
}
