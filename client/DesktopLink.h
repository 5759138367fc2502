// Shell links on the user's desktop.
#pragma once

// Creates or replaces desktopFolder\linkName pointing at target (working folder: the target's folder) with the
// arguments and the icon (index 0); each text may be null. Fails when the desktop folder cannot be found.
// Expects COM started on the calling thread.
bool create_link_file(const wchar_t* target, const wchar_t* arguments, const wchar_t* linkName, const wchar_t* icon);
