#pragma once
// The shell's message centre: the link messages programs send ("TMCI05" through ExecWork) and
// the ones the pager keeps on the server, for the session, shown in the message centre window. A link message names a document of a
// program: <A href="ardx://Tarvo/<company>/<program>/query/<document key>">caption</A>.
//
//   TMessageCentre centre;
//   centre.Add("admin", "<A href=\"ardx://Tarvo/DEMO/RVMI32/query/R503||001\">RVMI32</A>");
//   centre.Messages()[0].program;   // "RVMI32"

#include <functional>
#include <string>
#include <vector>

namespace tv {

class Variant;

struct TCentreMessage {
    std::string received;     // "yyyy/mm/dd hh:nn:ss"
    std::string sender;       // the user who sent it
    std::string text;         // the whole text as sent
    std::string caption;      // the link's caption, entities resolved (the text when no link)
    std::string company, program, documentKey;  // from the link; empty when the text has none
};

class TMessageCentre {
public:
    // Parses and keeps the message; returns its index.
    std::size_t Add(const std::string& sender, const std::string& text);
    // Keeps the messages the pager left on the server for this user since the last pick-up
    // (HostSvcS.Class1 "CentreMessages"); returns how many came.
    std::size_t PickUp(const Variant& server);
    const std::vector<TCentreMessage>& Messages() const noexcept { return messages_; }
    std::size_t Unread() const noexcept { return messages_.size() - read_; }
    void MarkAllRead() noexcept { read_ = messages_.size(); }
    // Called after every Add (the main window shows the count).
    std::function<void()> OnChange;

    // The parts of one link text; false when the text holds no link of ours.
    static bool ParseLink(const std::string& text, TCentreMessage& into);

private:
    std::vector<TCentreMessage> messages_;
    std::size_t read_ = 0;
    int lastKept_ = 0;
};

}  // namespace tv
