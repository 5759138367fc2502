// Removal of a folder with everything below it.
#pragma once

// Deletes every file and sub-folder of folder, then the folder. An entry that is a junction or symbolic link
// is removed itself; what it points to is left alone. Files that cannot be deleted (read-only) stay, and so
// does every folder above them. A folder that is itself a link loses only the link. False when folder is null,
// empty, missing or cannot be enumerated.
bool DeleteFolderTree(const wchar_t* folder);
