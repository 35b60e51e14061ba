/*
 * Builds the menu as data and leaves showing it to the caller. The items carry their own actions,
 * so there are no result numbers to decode, and each action runs only if the owner still exists
 * when the item is chosen.
 */
#include "editor/files/PresetMenu.h"

#include "engine/plugin/TambrelProcessor.h"
#include "model/factory/FactorySets.h"

namespace tambrel
{

juce::PopupMenu buildPresetMenu (juce::Component& owner, TambrelProcessor& processor, std::function<void()> openFile,
                                 std::function<void()> saveFile)
{
    const juce::Component::SafePointer<juce::Component> safe (&owner);
    // The returned lambda owns the action, so it stays callable after this function has returned.
    const auto whileShown = [safe] (std::function<void()> action) {
        return [safe, action = std::move (action)] {
            if (safe != nullptr)
                action();
        };
    };

    juce::PopupMenu sets, kits;
    for (int i = 0; i < numFactorySets; ++i)
    {
        // i is captured by value to keep each item's own index.
        sets.addItem (factorySets[i].name, whileShown ([&processor, i] { processor.loadFactorySet (i); }));
        kits.addItem (factorySets[i].name, whileShown ([&processor, i] { processor.loadFactoryKitOnly (i); }));
    }

    juce::PopupMenu menu;
    menu.addSectionHeader ("Factory");
    menu.addSubMenu ("Sets (kit, patterns and song)", sets);
    menu.addSubMenu ("Kit only (keep my patterns)", kits);
    menu.addSeparator();
    menu.addItem ("Open...", whileShown (std::move (openFile)));
    menu.addItem ("Save as...", whileShown (std::move (saveFile)));
    return menu;
}

} // namespace tambrel
