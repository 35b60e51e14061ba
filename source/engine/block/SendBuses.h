#pragma once

namespace tambrel
{

// The six send buses of one block: what the channel strips send to the room
// reverb, the tempo delay and the plate, and what the send effects read back.
struct SendBuses
{
    float* roomL = nullptr;
    float* roomR = nullptr;
    float* delayL = nullptr;
    float* delayR = nullptr;
    float* plateL = nullptr;
    float* plateR = nullptr;
};

} // namespace tambrel
