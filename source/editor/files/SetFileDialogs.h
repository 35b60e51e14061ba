#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tambrel
{

// What opening and saving a set file ask of the person at the screen. Every question is
// answered later, on the message thread, through its callback; nothing waits in a modal loop.
// The editor uses the framework's dialogs below; tests put scripted answers in their place.
class SetFileDialogs
{
public:
    using FileChosen = std::function<void (const juce::File&)>;

    virtual ~SetFileDialogs() = default;

    // The chosen file, or an empty juce::File when the choice was cancelled.
    virtual void chooseFileToOpen (FileChosen) = 0;
    virtual void chooseFileToSave (const juce::File& proposed, FileChosen) = 0;

    // True when the existing file may be replaced.
    virtual void askToReplace (const juce::File& existing, std::function<void (bool)> answer) = 0;

    // A warning that needs no answer.
    virtual void showAlert (const juce::String& message) = 0;
};

// The framework's file chooser and alert windows. The chooser lives in the slot the owner
// gives (one at a time, each new one replacing the last); the alert or question in view is
// owned here. Both go with this object, and no answer arrives after it is gone.
class FrameworkSetFileDialogs final : public SetFileDialogs
{
public:
    FrameworkSetFileDialogs (juce::Component& owner, std::unique_ptr<juce::FileChooser>& chooserSlot);
    ~FrameworkSetFileDialogs() override;

    void chooseFileToOpen (FileChosen) override;
    void chooseFileToSave (const juce::File& proposed, FileChosen) override;
    void askToReplace (const juce::File& existing, std::function<void (bool)> answer) override;
    void showAlert (const juce::String& message) override;

    // The alert or question in view, if any.
    juce::AlertWindow* getAlertWindow() const noexcept { return alertWindow.get(); }

private:
    void launchChooser (std::unique_ptr<juce::FileChooser>, int flags, FileChosen);
    void showAlertWindow (std::unique_ptr<juce::AlertWindow>, std::function<void (int button)> pressed);

    juce::Component& owner;
    std::unique_ptr<juce::FileChooser>& chooser;
    std::unique_ptr<juce::AlertWindow> alertWindow;
    int alertsShown = 0; // tells the answer of the window in view from that of one it replaced

    JUCE_DECLARE_WEAK_REFERENCEABLE (FrameworkSetFileDialogs)
    JUCE_DECLARE_NON_COPYABLE (FrameworkSetFileDialogs)
};

// The title of every alert and question: the product's name.
inline const juce::String dialogTitle { "Tambrel" };

} // namespace tambrel
