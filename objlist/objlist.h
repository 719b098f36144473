// The object list released at exit: every listed object is destroyed and its
// node freed when the program ends.
#pragma once

#include <cstdint>

// A listed object; Done(1) destroys it and frees its memory.
class ListedObject {
public:
    virtual void Done(uint8_t flag) = 0;
protected:
    virtual ~ListedObject() = default;
};

struct ObjectNode {
    ListedObject* Item;
    uint32_t Reserved;   // not read by the release
    ObjectNode* Next;
};

extern ObjectNode* ObjectListHead;
extern uint32_t ObjectListCount;

void InstallExitRelease();
void ReleaseAtExit();
void ReleaseObjectList(ObjectNode*& head, uint32_t& count);
