// Opening and saving set files through the preset menu's own actions, with the file dialogs
// answered by a script: round trips, the extension rule, replacing, file names made from kit
// names, files that must be refused, writes that fail, cancelling; then the framework's
// dialogs themselves, which must go with the window.

#include "editor/EditorRig.h"
#include "editor/files/SetFileDialogs.h"
#include "editor/files/SetFiles.h"
#include "model/factory/FactorySets.h"
#include "model/setfile/PluginState.h"
#include "model/setfile/SongXml.h"
#include "model/setfile/XmlTextLimits.h"
#include "model/HostileTexts.h"
#include "model/LargestDocument.h"

#if defined(__linux__)
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>

 #include <atomic>
 #include <thread>
#endif

namespace tambrel::testing
{
namespace
{

// Compared with the whole list of alerts, so a failing action has to show exactly this text,
// exactly once.
const juce::String cantRead { "That file couldn't be read." };
const juce::String cantSave { "That file couldn't be saved." };

// What the scripted dialogs answer, and what they were asked.
struct Script
{
    juce::File answer; // the chooser's choice; an empty File cancels
    bool replace = true;

    juce::File proposed;
    std::vector<juce::File> askedAbout;
    juce::StringArray alerts;
};

// Every answer is given inside the call that asks, so an open or save has run to its end when the
// menu action returns and the tests can check the result without running messages.
class ScriptedDialogs final : public SetFileDialogs
{
public:
    explicit ScriptedDialogs (Script& s) : script (s) {}

    void chooseFileToOpen (FileChosen chosen) override { chosen (script.answer); }
    void chooseFileToSave (const juce::File& proposed, FileChosen chosen) override
    {
        // Stored before the answer is passed on, so the proposal is known even when the script
        // cancels.
        script.proposed = proposed;
        chosen (script.answer);
    }
    void askToReplace (const juce::File& existing, std::function<void (bool)> answer) override
    {
        script.askedAbout.push_back (existing);
        answer (script.replace);
    }
    void showAlert (const juce::String& message) override { script.alerts.add (message); }

private:
    // A reference to the fixture's script, which choose() overwrites in place. The dialogs
    // therefore see each new answer without being installed again.
    Script& script;
};

// Gives each test a rig whose file dialogs are scripted and an empty folder. open() and saveAs()
// go through the real menu items, and afterwards the script holds what that one action asked and
// reported.
struct SetFileTest : ::testing::Test
{
    SetFileTest()
    {
        // A folder of this test's own: ctest runs the cases in parallel processes, and a name
        // that is only free at the moment of asking would be shared (and deleted) by two.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("tambrel-set-files-" + juce::Uuid().toDashedString());
        folder.createDirectory();
        rig.editor().useFileDialogs (std::make_unique<ScriptedDialogs> (script));
    }

    ~SetFileTest() override
    {
        // A test may have locked a folder inside, and its contents could not be deleted then.
        // Write permission is restored recursively before the delete.
        folder.setReadOnly (false, true);
        folder.deleteRecursively();
    }

    void choose (const char* item, const juce::File& answer)
    {
        const bool replace = script.replace; // the answer to a question about replacing is kept
        // Starting from a fresh script drops the alerts, questions and proposal of the previous
        // action, so counts in the tests refer to the latest one.
        script = Script {};
        script.answer = answer;
        script.replace = replace;
        // The menu is built anew for every action and the item is found by its exact label.
        findEntry (menuEntries (rig.editor().presetMenu()), item)->action();
    }
    void open (const juce::File& file) { choose ("Open...", file); }
    void saveAs (const juce::File& file) { choose ("Save as...", file); }

    Song document() { return rig.readSong ([] (const Song& s) { return s; }); }
    uint64_t version() { return rig.readSong ([] (const Song& s) { return s.version; }); }

    // Changes the song as an edit does: the change and the raised version happen under one lock,
    // and commitEdit follows once the lock is released.
    void edit (const std::function<void (Song&)>& change)
    {
        {
            const juce::ScopedLock lock (rig.processor().modelLock);
            change (rig.processor().song);
            ++rig.processor().song.version;
        }
        rig.processor().commitEdit();
    }

    // The current document as set file text, which tests keep as a valid sample or damage on
    // purpose.
    juce::String setFileText()
    {
        const auto tree = rig.readSong ([] (const Song& s) { return writeSongXml (s); });
        return tree->toString();
    }

    EditorRig rig;
    Script script;
    juce::File folder;
};

TEST_F (SetFileTest, SavedThenOpenedGivesBackTheSameDocument)
{
    // Set 5 supplies a full document, and the edits add values of their own to the kit, tempo,
    // chain, moves and steps, so a part lost on the way shows up in the comparison.
    rig.processor().loadFactorySet (5);
    edit ([] (Song& s) {
        s.kit.name = "Round trip";
        s.tempo = 133.5;
        s.chain = { { 3, 2 }, { 1, 16 } };
        s.patterns[1].moves.push_back ({ 4, 7, 12, 0.25f });
        s.patterns[1].steps[4][7].velocity = 101;
    });
    const Song saved = document();

    const auto file = folder.getChildFile ("trip.tambrel");
    saveAs (file);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (script.alerts.isEmpty());

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_FALSE (text.contains ("volume=") || text.contains ("preset=")) << "no plug-in state in a set file";

    // Another set is loaded in between, so the saved document can't simply still be there. It also
    // puts the program at 0, against the 5 in force when the file was saved.
    rig.processor().loadFactorySet (0);
    const auto before = version();
    open (file);
    EXPECT_TRUE (script.alerts.isEmpty());
    EXPECT_TRUE (sameDocument (document(), saved));
    EXPECT_GT (version(), before);
    EXPECT_EQ (rig.processor().getCurrentProgram(), 0) << "a set file is no program change";
}

TEST_F (SetFileTest, TheFileWrittenCarriesTheExtension)
{
    struct Case
    {
        const char* typed;
        const char* written;
    };
    // A missing or foreign extension becomes .tambrel, while one that matches apart from letter
    // case is kept as typed.
    const Case cases[] {
        { "beat", "beat.tambrel" },
        { "beat.xml", "beat.tambrel" },
        { "beat.TAMBREL", "beat.TAMBREL" },
        { "beat.tambrel", "beat.tambrel" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // All four names reduce to "beat", so each case uses a folder of that name and removes it
        // at the end. Otherwise a file left by one case would be counted in the next.
        const auto where = folder.getChildFile (c.typed).getFileNameWithoutExtension();
        ASSERT_TRUE (folder.getChildFile (where).createDirectory());
        saveAs (folder.getChildFile (where).getChildFile (c.typed));

        const auto written = folder.getChildFile (where).findChildFiles (juce::File::findFiles, false);
        // Exactly one file also rules out a second copy under the typed name or a leftover
        // temporary file.
        ASSERT_EQ (written.size(), 1);
        EXPECT_EQ (written[0].getFileName(), c.written);
        EXPECT_NE (readSetFile (written[0]), nullptr);
        folder.getChildFile (where).deleteRecursively();
    }
}

TEST_F (SetFileTest, ReplacingAFileAsksAboutTheFileThatIsWritten)
{
    const auto target = folder.getChildFile ("beat.tambrel");
    ASSERT_TRUE (target.replaceWithText ("old"));
    // A file with the name as typed, without the extension. It is not the one being written, so it
    // must cause no question and keep its text.
    const auto untouched = folder.getChildFile ("beat");
    ASSERT_TRUE (untouched.replaceWithText ("not a set file"));

    // Set on the script directly, because choose() carries this one answer over when it resets the
    // rest.
    script.replace = false;
    saveAs (folder.getChildFile ("beat"));
    ASSERT_EQ (script.askedAbout.size(), 1u);
    EXPECT_EQ (script.askedAbout[0], target) << "typed as beat, written as beat.tambrel";
    EXPECT_EQ (target.loadFileAsString(), "old") << "declined: the file stays";
    EXPECT_TRUE (script.alerts.isEmpty());

    script.replace = true;
    saveAs (folder.getChildFile ("beat"));
    // One again and not two, since the list was emptied at the start of this save.
    EXPECT_EQ (script.askedAbout.size(), 1u);
    EXPECT_NE (readSetFile (target), nullptr) << "accepted: replaced by the set file";
    EXPECT_EQ (untouched.loadFileAsString(), "not a set file");

    saveAs (folder.getChildFile ("fresh"));
    EXPECT_TRUE (script.askedAbout.empty()) << "a new file needs no question";
    EXPECT_TRUE (folder.getChildFile ("fresh.tambrel").existsAsFile());
}

TEST_F (SetFileTest, TheProposedFileIsTheKitNameMadeLegalInTheDocumentsFolder)
{
    struct Case
    {
        const char* kitName;
        const char* fileName;
    };
    // Characters that are illegal in file names are removed, not replaced: "../../etc" becomes
    // "....etc", and the bar in the Kick name leaves two spaces behind. Trailing dots go as well,
    // so ".." ends up empty and falls back to Init, as blank names do. CON and com7 are device
    // names on Windows and get an underscore, while Console merely begins like one.
    const Case cases[] {
        { "Init", "Init.tambrel" },
        { "A/B: C?", "AB C.tambrel" },
        { "Kick <Snare> | \"Hat\"*", "Kick Snare  Hat.tambrel" },
        { "back\\slash", "backslash.tambrel" },
        { "tab\there\nnewline", "tabherenewline.tambrel" },
        { "..", "Init.tambrel" },
        { "../../etc", "....etc.tambrel" },
        { "Ends with dots...", "Ends with dots.tambrel" },
        { "", "Init.tambrel" },
        { "  ", "Init.tambrel" },
        { "CON", "CON_.tambrel" },
        { "com7", "com7_.tambrel" },
        { "Console", "Console.tambrel" },
    };
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kitName);
        edit ([&] (Song& s) { s.kit.name = juce::String::fromUTF8 (c.kitName); });
        // An empty answer cancels the save, which is enough to learn the proposed name and leaves
        // the real documents folder untouched.
        saveAs ({});
        EXPECT_EQ (script.proposed.getParentDirectory(), documents);
        EXPECT_EQ (script.proposed.getFileName(), c.fileName);

        // The name works as it is, in the folder it is meant for.
        saveAs (folder.getChildFile (script.proposed.getFileName()));
        EXPECT_TRUE (script.alerts.isEmpty());
        // Several cases share Init.tambrel. The later ones find it in the folder already and
        // replace it, since the script accepts by default.
        EXPECT_TRUE (folder.getChildFile (c.fileName).existsAsFile());
    }
}

TEST (SetFileName, AKitNameOfMillionsOfCharactersGivesItsFirst128AtOnce)
{
    // Built one character at a time, this name froze "Save as..." for minutes.
    juce::MemoryOutputStream name;
    // 1,200,000 rounds of three characters make 3.6 million. The control character is dropped, so
    // the 128 characters kept are 64 times "ab" and come from the first 192 of the name.
    for (int i = 0; i < 1200000; ++i)
        name << "ab\x01";
    EXPECT_EQ (setFileNameFor (name.toString()), juce::String::repeatedString ("ab", 64));
}

TEST (SetFileBounds, TheLargestDocumentSavesWithinTheReadLimitAndComesBackWholeAsFileAndState)
{
    // createTempFile only picks a free name in the temporary directory, so the folder has to be
    // made here and deleted below.
    const auto folder = juce::File::createTempFile ("largest");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("largest.tambrel");

    const auto song = largestDocument();
    // Both round trips are compared with this one tree, so the song read back is turned into XML
    // again and no field by field comparison of songs is needed.
    const auto tree = writeSongXml (*song);
    ASSERT_TRUE (writeSetFile (*tree, file));
    std::printf ("[ figures  ] the largest document saves as %lld bytes; the read limit is %zu\n",
                 (long long) file.getSize(), xmlLimits::textBytes);
    // The writer and the reader's limit have to agree: if the largest document grew past
    // textBytes, it could be saved and then be refused on opening.
    EXPECT_LE (file.getSize(), (juce::int64) xmlLimits::textBytes);

    // The time is printed for information and no limit is asserted, so a slow machine doesn't fail
    // the test.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto back = readSetFile (file);
    std::printf ("[ figures  ] read back in %.3f s\n", (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
    ASSERT_NE (back, nullptr);
    // The false asks for attributes in the same order too, a stricter match than equal content.
    EXPECT_TRUE (writeSongXml (*back)->isEquivalentTo (tree.get(), false));
    folder.deleteRecursively();

    // The plug-in state of the same document.
    juce::MemoryBlock state;
    // The state carries the program number beside the song, which is why 4 has to come back
    // separately.
    writePluginState (*writeSongXml (*song), -3.0, 4, state);
    const auto restored = readPluginState (state.getData(), (int) state.getSize());
    ASSERT_TRUE (restored.has_value());
    EXPECT_EQ (restored->program, 4);
    EXPECT_TRUE (writeSongXml (*restored->song)->isEquivalentTo (tree.get(), false));
}

// One character over the length allowed for a value is enough. The save must find this out
// beforehand, so that no file is left behind.
TEST_F (SetFileTest, ASaveThatWouldNotOpenAgainSaysSoAndWritesNothing)
{
    // Saved silently, this set used to be refused when opened.
    edit ([] (Song& s) { s.kit.name = juce::String::repeatedString ("k", xmlLimits::valueLength + 1); });
    const auto file = folder.getChildFile ("long.tambrel");
    saveAs (file);
    EXPECT_EQ (script.alerts, juce::StringArray (cantSave));
    EXPECT_FALSE (file.exists());
}

TEST_F (SetFileTest, AFileThatIsNoSetFileIsRefusedAndTheDocumentStays)
{
    const auto valid = setFileText();
    // Blanks after the root element are harmless XML, so its size alone gives the reader a reason
    // to refuse this text.
    const juce::String padded = valid + juce::String::repeatedString (" ", (int) xmlLimits::textBytes);

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };
    // The byte count leaves out the terminating zero, so the files hold the text and nothing more.
    const auto text = [] (const juce::String& s) { return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8()); };
    juce::MemoryBlock binary;
    // Appends the lowest byte of i on a little-endian machine, which gives the values 0 to 255
    // sixteen times over.
    for (int i = 0; i < 4096; ++i)
        binary.append (&i, 1);
    // The kit's name with the first byte of a two-byte sequence and no second byte.
    juce::MemoryBlock notUtf8 = text (valid.replace ("name=\"Studio\"", "name=\"St#dio\""));
    // The '#' put into the name marks the spot, because the lone byte could not be written as part
    // of a string. It becomes 0xc3 and is followed by a plain "d", so the sequence stays
    // incomplete. This needs the rig to start with the kit named Studio.
    for (size_t i = 0; i < notUtf8.getSize(); ++i)
        if (notUtf8[i] == '#')
            notUtf8[i] = (char) 0xc3;
    juce::MemoryBlock zeroInside = text (valid);
    // Eleven bytes: the zero and the ten characters after it. A reader that stopped at the zero
    // would see a complete valid document and load it, so the whole length has to be examined.
    zeroInside.append ("\0<Tambrel/>", 11);

    const Case cases[] {
        { "empty", {} },
        { "truncated", text (valid.substring (0, valid.length() / 2)) },
        { "over the read limit", text (padded) },
        // Each kills or freezes the program if the framework's parser sees it.
        { "nested 30,000 levels deep", text (nestedSetText (30000)) },
        { "250,000 distinct attribute names", text (distinctAttributeNamesText (250000)) },
        { "binary", binary },
        { "not UTF-8", notUtf8 },
        { "a zero byte inside", zeroInside },
        { "plain text", text ("kick snare hat") },
        { "another root", text ("<?xml version=\"1.0\"?>\n<Drums version=\"1\"/>") },
        { "malformed", text ("<Tambrel version=\"1\"><Kit name=\"x\"></Tambrel>") },
        // A processing instruction followed by text inside an element: the framework's parser
        // never returns from it.
        { "hangs the framework's parser", text ("<Tambrel version=\"1\"><Kit><?x y?>text</Kit></Tambrel>") },
        { "external entity", text ("<?xml version=\"1.0\"?><!DOCTYPE Tambrel [<!ENTITY kit SYSTEM \"other.tambrel\">]>"
                                   "<Tambrel version=\"1\">&kit;</Tambrel>") },
    };

    // The file the external entity names exists and is valid, so the refusal can't be put down to
    // a missing file.
    ASSERT_TRUE (folder.getChildFile ("other.tambrel").replaceWithText (valid));
    // Made after the valid text was taken, so the document differs from it and loading that text
    // by mistake would show.
    edit ([] (Song& s) { s.tempo = 88.0; });
    const Song before = document();
    const auto beforeVersion = version();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = folder.getChildFile ("bad.tambrel");
        // replaceWithData deletes the file for no data: an empty file is created instead.
        ASSERT_TRUE (c.bytes.isEmpty() ? file.deleteFile() && file.create().wasOk()
                                       : file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        // Makes sure the bytes reached the disk unaltered in number, so each case tests what it
        // says.
        ASSERT_EQ (file.getSize(), (juce::int64) c.bytes.getSize());
        open (file);
        EXPECT_EQ (script.alerts, juce::StringArray (cantRead));
        EXPECT_EQ (version(), beforeVersion);
        EXPECT_TRUE (sameDocument (document(), before));
    }
}

#if defined(__linux__)
// Three things that exist but are no regular files: a pipe, a device that yields zeros without
// end, and a link to that device whose own name has the right extension.
TEST_F (SetFileTest, APipeOrADeviceIsRefusedAtOnce)
{
    const auto fifo = folder.getChildFile ("pipe.tambrel");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto linkToDevice = folder.getChildFile ("zero.tambrel");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (linkToDevice, true));

    // Opening a pipe waits for a writer, and the window froze. Should the action open it,
    // this thread writes a valid set into it, so that the test ends with the set loaded
    // (and fails) instead of hanging.
    const auto valid = setFileText();
    std::atomic<bool> finished { false };
    std::thread writer ([&] {
        while (! finished.load())
        {
            // Without O_NONBLOCK this open would wait for a reader. With it the call fails at once
            // while nobody reads, so the loop can go on checking the finished flag.
            const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
            {
                [[maybe_unused]] const auto written = ::write (fd, valid.toRawUTF8(), valid.getNumBytesAsUTF8());
                ::close (fd);
                // One write is enough for a reader to get the set. Closing the pipe then gives
                // that reader its end of file.
                return;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });

    edit ([] (Song& s) { s.tempo = 77.0; });
    const Song before = document();

    // Checks from here to the join use EXPECT only. An ASSERT would return early and destroy a
    // thread that is still joinable, which ends the program.
    for (const auto& file : { fifo, juce::File ("/dev/zero"), linkToDevice })
    {
        SCOPED_TRACE (file.getFullPathName());
        open (file);
        EXPECT_EQ (script.alerts, juce::StringArray (cantRead));
        EXPECT_TRUE (sameDocument (document(), before));
    }

    // Set before the join, or the writer would keep trying to open the pipe and the join would
    // wait forever.
    finished = true;
    writer.join();
}
#endif

TEST_F (SetFileTest, OddButWellFormedFilesLoadWithoutAMessage)
{
    struct Case
    {
        const char* what;
        juce::String text;
        double tempo;
    };
    // Each text gives its own tempo, so reading the right value proves that this file was loaded
    // and not the one before. 9999 is brought down to the upper limit of 300.
    const Case cases[] {
        { "values out of range are clamped", "<Tambrel version=\"1\" tempo=\"9999\"/>", 300.0 },
        { "a byte-order mark before the declaration",
          juce::String::fromUTF8 ("\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Tambrel version=\"1\" tempo=\"90\"/>"),
          90.0 },
        { "the root's letter case", "<TAMBREL version=\"1\" tempo=\"100.5\"/>", 100.5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = folder.getChildFile ("odd.tambrel");
        // The arguments keep the framework from adding a byte-order mark or changing line ends, so
        // the file holds just the bytes of the case.
        ASSERT_TRUE (file.replaceWithText (c.text, false, false, nullptr));
        open (file);
        EXPECT_TRUE (script.alerts.isEmpty());
        EXPECT_EQ (rig.readSong ([] (const Song& s) { return s.tempo; }), c.tempo);
    }
}

TEST_F (SetFileTest, ASaveThatCannotBeWrittenSaysSo)
{
    // A folder that carries the very name to be written. Being empty it could be removed without
    // an error, so its survival is checked at the end.
    const auto emptyFolder = folder.getChildFile ("empty.tambrel");
    ASSERT_TRUE (emptyFolder.createDirectory());
    const auto fullFolder = folder.getChildFile ("full.tambrel");
    ASSERT_TRUE (fullFolder.getChildFile ("inside.txt").create());
    const auto plainFile = folder.getChildFile ("plain");
    ASSERT_TRUE (plainFile.replaceWithText ("a file, not a folder"));

    // The third target is typed as "full" and becomes full.tambrel, again the folder in the way.
    // The fourth has a plain file where its parent folder should be.
    std::vector<juce::File> cases { emptyFolder, fullFolder, folder.getChildFile ("full"),
                                    plainFile.getChildFile ("beat.tambrel") };
#if defined(__linux__)
    cases.push_back (juce::File ("/proc/beat.tambrel")); // refused to everyone, root included
#endif
    for (const auto& target : cases)
    {
        SCOPED_TRACE (target.getFullPathName());
        saveAs (target);
        // The answer to replacing is yes by default, so the failure comes from the write itself
        // and not from a declined question.
        EXPECT_EQ (script.alerts, juce::StringArray (cantSave));
        EXPECT_TRUE (script.askedAbout.empty()) << "a folder is no file to replace";
    }
    EXPECT_TRUE (emptyFolder.isDirectory()) << "the folder in the way stays";
    EXPECT_TRUE (fullFolder.getChildFile ("inside.txt").existsAsFile());
}

TEST_F (SetFileTest, ASaveIntoAFolderWithoutWritePermissionSaysSo)
{
#if defined(__linux__)
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
#endif
    const auto locked = folder.getChildFile ("locked");
    ASSERT_TRUE (locked.createDirectory());
    // The fixture's destructor lifts this again before it deletes the folder.
    ASSERT_TRUE (locked.setReadOnly (true));
    saveAs (locked.getChildFile ("beat"));
    EXPECT_EQ (script.alerts, juce::StringArray (cantSave));
}

TEST_F (SetFileTest, CancellingOrChoosingNoFileDoesNothing)
{
    const Song before = document();
    const auto beforeVersion = version();
    // The name comes from the kit the rig starts with, Studio.
    const auto proposed = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Studio.tambrel");
    // This is the real documents folder, where such a file may already exist. The test therefore
    // compares before and after and does not demand that it is absent.
    const bool proposedExisted = proposed.exists();

    // An empty File is a cancelled chooser. The other two are choices that are no existing file: a
    // folder and a name that isn't there. All three end without an alert, unlike a file that
    // exists and can't be read.
    for (const auto& answer : { juce::File(), folder, folder.getChildFile ("missing.tambrel") })
    {
        SCOPED_TRACE (answer.getFullPathName());
        open (answer);
        EXPECT_TRUE (script.alerts.isEmpty());
        EXPECT_EQ (version(), beforeVersion);
    }

    saveAs ({});
    EXPECT_EQ (script.proposed, proposed);
    EXPECT_TRUE (script.alerts.isEmpty());
    EXPECT_EQ (proposed.exists(), proposedExisted);
    EXPECT_TRUE (sameDocument (document(), before));
    EXPECT_EQ (version(), beforeVersion);
}

// The framework's dialogs: shown without waiting, titled with the product's name, and never
// outliving the window they belong to.
TEST (FrameworkSetFileDialogs, AlertsAndQuestionsAreAsynchronousAndGoWithTheirOwner)
{
    // Answers arrive through the message queue, so they show up only after the pending messages
    // have run.
    const auto deliverAnswers = [] { EditorRig::runMessages(); };
    // Looks at the window's direct children and returns null if no text button carries the label.
    const auto buttonOf = [] (juce::Component& window, const juce::String& text) {
        for (auto* child : window.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
                return button;
        // The cast gives both return statements the same type, which a lambda without a declared
        // return type requires.
        return static_cast<juce::TextButton*> (nullptr);
    };

    EditorRig rig;
    // Owned here and handed to the dialogs by reference, so the test can see it filled when a
    // chooser opens and emptied when the dialogs go. It has to be declared first so that it
    // outlives them.
    std::unique_ptr<juce::FileChooser> chooser;
    auto dialogs = std::make_unique<FrameworkSetFileDialogs> (rig.editor(), chooser);

    dialogs->showAlert (cantRead);
    // The call above returned with the alert still open, which is what lets the test look at it
    // here.
    auto* alert = dialogs->getAlertWindow();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Tambrel");
    EXPECT_TRUE (alert->isOnDesktop() && alert->isVisible() && alert->isCurrentlyModal());
    EditorRig::savePicture ("alert-file-unreadable", alert->createComponentSnapshot (alert->getLocalBounds()));
    ASSERT_NE (buttonOf (*alert, "OK"), nullptr);
    // The handler is called directly in place of a mouse click. The window goes away once the
    // messages have run.
    buttonOf (*alert, "OK")->onClick();
    deliverAnswers();
    EXPECT_EQ (dialogs->getAlertWindow(), nullptr) << "dismissed";

    int answers = 0;
    bool replace = false;
    dialogs->askToReplace (juce::File ("/somewhere/beat.tambrel"), [&] (bool r) {
        ++answers;
        replace = r;
    });
    ASSERT_NE (dialogs->getAlertWindow(), nullptr);
    EXPECT_EQ (dialogs->getAlertWindow()->getName(), "Tambrel");
    ASSERT_NE (buttonOf (*dialogs->getAlertWindow(), "Cancel"), nullptr);
    buttonOf (*dialogs->getAlertWindow(), "Replace")->onClick();
    deliverAnswers();
    EXPECT_EQ (answers, 1);
    EXPECT_TRUE (replace);

    // A question left open, and a chooser left open, when the window closes: both go with it,
    // and no answer arrives afterwards.
    dialogs->askToReplace (juce::File ("/somewhere/beat.tambrel"), [&] (bool) { ++answers; });
    dialogs->chooseFileToOpen ([&] (const juce::File&) { ++answers; });
    ASSERT_NE (chooser, nullptr);
    // A safe pointer turns null when its component is deleted, so the window can be checked after
    // the dialogs that owned it are gone.
    const juce::Component::SafePointer<juce::Component> question (dialogs->getAlertWindow());
    dialogs.reset();
    EXPECT_EQ (question, nullptr);
    EXPECT_EQ (chooser, nullptr);
    // Runs whatever was still queued, so a late answer would be counted. The total must stay at
    // the one given earlier by Replace.
    deliverAnswers();
    EXPECT_EQ (answers, 1);
}

// Goes through the editor and its standard dialogs, with no script installed, to check that
// destroying the editor is enough to take down an open chooser.
TEST (FrameworkSetFileDialogs, TheEditorsChooserClosesWithTheEditor)
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    // Other modal components may exist already, so the counts are compared with this number and
    // not with zero.
    const int before = modal.getNumModalComponents();
    {
        EditorRig rig;
        rig.editor().saveSetFile();
        EXPECT_GT (modal.getNumModalComponents(), before) << "the chooser is up";
    }
    // Run after the rig is destroyed, so that anything the closing chooser left in the queue is
    // dealt with before counting.
    EditorRig::runMessages();
    EXPECT_EQ (modal.getNumModalComponents(), before);
}

} // namespace
} // namespace tambrel::testing
