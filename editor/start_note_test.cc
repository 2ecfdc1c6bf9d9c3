#include "editor/start_note.h"

#include <gtest/gtest.h>

namespace quib {
namespace {

TEST(StartNoteTest, SaysWhatTheFirstMenuMustSay) {
  const struct {
    const char* file;
    bool is_new;
    const char* kept;
    const char* note;
  } cases[] = {
      {"camp.chl", false, "", ""},
      {"camp.chl", true, "", "camp.chl is a new file: S creates it"},
      {"camp.chl", false, "camp.chl.save",
       "Unsaved edits kept in camp.chl.save: quibtask camp.chl.save opens them"},
      {"camp.chl", true, "camp.chl.save.2",
       "camp.chl is new (S creates it); unsaved edits: quibtask camp.chl.save.2"},
      {"dir/camp.chl", false, "dir/camp.chl.save",
       "Unsaved edits kept in dir/camp.chl.save: quibtask dir/camp.chl.save opens them"},
      // Names a shell would split or read otherwise are quoted in the command.
      {"my camp.chl", false, "my camp.chl.save",
       "Unsaved edits kept in my camp.chl.save: quibtask 'my camp.chl.save' opens them"},
      {"it's.chl", false, "it's.chl.save",
       "Unsaved edits kept in it's.chl.save: quibtask 'it'\\''s.chl.save' opens them"},
      {"-camp.chl", false, "-camp.chl.save",
       "Unsaved edits kept in -camp.chl.save: quibtask -camp.chl.save opens them"},
      {"~camp.chl", false, "~camp.chl.save",
       "Unsaved edits kept in ~camp.chl.save: quibtask '~camp.chl.save' opens them"},
      {"$HOME.chl", false, "$HOME.chl.save",
       "Unsaved edits kept in $HOME.chl.save: quibtask '$HOME.chl.save' opens them"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StartNote(c.file, c.is_new, c.kept), c.note) << c.file << " " << c.kept;
  }
}

}  // namespace
}  // namespace quib
