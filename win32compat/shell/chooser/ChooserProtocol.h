#pragma once
// What the file chooser library ("QvFileChooser.so" in the program folder) is asked and answers, in its
// own terms: UTF-8 texts and Unix paths. The stand-in's dialogs translate to and from Windows' forms.
#include <string>
#include <utility>
#include <vector>

namespace w32c::chooser {

enum Kind : int { kOpen = 0, kSave = 1, kFolder = 2 };

struct Request {
    int kind = kOpen;
    std::string title;
    std::string folder;  // where it opens; empty for the chooser's own choice
    std::string name;    // save: the proposed name
    std::vector<std::pair<std::string, std::string>> filters;  // {description, "*.png;*.jpg"}
    int filterIndex = 0;  // 1-based; 0 for the first
    bool multiple = false;
    bool overwritePrompt = false;
    unsigned long ownerWindow = 0;  // the owner's X window, over which the chooser stands; 0 for none
};

struct Answer {
    std::vector<std::string> paths;
    int filterIndex = 0;  // 1-based; 0 when unknown
};

// "QvRunFileChooser": runs the chooser modally, calling serve often so that the calling thread's other
// windows keep working; a serve that answers non-zero ends the chooser as cancelled. 1 when something was
// chosen, 0 on cancel or when no chooser can open.
using Entry = int (*)(const Request* request, Answer* answer, int (*serve)());

} // namespace w32c::chooser
