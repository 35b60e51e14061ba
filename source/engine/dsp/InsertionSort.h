#pragma once

namespace tambrel
{

// A stable in-place sort for the audio thread: no allocation, and equal items keep
// their order. Quick for the short, nearly sorted lists the engine sorts per block.
template <typename T, typename Less>
void stableInsertionSort (T* items, int count, Less less) noexcept
{
    for (int i = 1; i < count; ++i)
    {
        const T moving = items[i];
        int j = i - 1;
        while (j >= 0 && less (moving, items[j]))
        {
            items[j + 1] = items[j];
            --j;
        }
        items[j + 1] = moving;
    }
}

} // namespace tambrel
