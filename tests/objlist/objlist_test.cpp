// The object list released at exit: destructors in list order, the list
// emptied, and the exit chain carried on to the procedure installed before.
#include "objlist/objlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host.h"
#include "tests/support/pc_test.h"

namespace {

// What happened, in order, across destructors and exit procedures.
std::vector<std::string> Events;

// A list entry that records its own destruction. It must be created with new, since Done(1)
// deletes it.
class Tracked final : public ListedObject {
public:
    explicit Tracked(std::string name) : name_(std::move(name)) {}
    void Done(uint8_t flag) override {
        Events.push_back("Done " + name_ + " " + std::to_string(flag));
        // Flag 1 asks the object to free itself as well. The event is recorded first because name_
        // is gone afterwards, and a caller must not touch the object after Done(1).
        if (flag == 1) delete this;
    }

private:
    std::string name_;
};

void EarlierExitProc() { Events.push_back("earlier"); }

// Builds a heap list in the order of the names. The caller owns the nodes and their objects until
// a release frees both; no names give a null head.
ObjectNode* ListOf(std::initializer_list<const char*> names) {
    ObjectNode* head = nullptr;
    // tail points at the link to fill next: first head itself, then the Next of the newest node.
    // The first node thus needs no special case.
    ObjectNode** tail = &head;
    for (const char* name : names) {
        *tail = new ObjectNode{new Tracked(name), 0, nullptr};
        tail = &(*tail)->Next;
    }
    return head;
}

class ObjectListTest : public pctest::PcTest {
protected:
    void SetUp() override {
        PcTest::SetUp();
        Events.clear();
        // Drops the pointer without freeing anything, so each test has to release the list it
        // installs.
        ObjectListHead = nullptr;
        ObjectListCount = 0;
    }
};

TEST_F(ObjectListTest, EmptyListCallsNothingAndResetsTheFields) {
    ObjectNode* head = nullptr;
    // A count that doesn't match the empty list shows that the field is set to 0, not counted down
    // once per node.
    uint32_t count = 77;
    ReleaseObjectList(head, count);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(Events.empty());
}

TEST_F(ObjectListTest, ThreeNodesAreDestroyedInListOrder) {
    ObjectNode* head = ListOf({"first", "second", "third"});
    uint32_t count = 3;
    ReleaseObjectList(head, count);  // the sanitizers see the nodes freed
    EXPECT_EQ(Events, (std::vector<std::string>{"Done first 1", "Done second 1", "Done third 1"}));
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(count, 0u);
}

TEST_F(ObjectListTest, ReleaseAtExitRunsBeforeTheEarlierProcedure) {
    // Must come before InstallExitRelease, which replaces pc::ExitProc; the procedure found there
    // is the one that runs after the release.
    pc::ExitProc = EarlierExitProc;
    InstallExitRelease();
    EXPECT_EQ(pc::ExitProc, &ReleaseAtExit);
    ObjectListHead = ListOf({"a", "b"});
    ObjectListCount = 2;

    // The empty program ends at once, so the events come from the exit chain alone. The chain uses
    // itself up: pc::ExitProc is null at the end.
    EXPECT_EQ(pc::Boot([] {}), 0);
    EXPECT_EQ(Events, (std::vector<std::string>{"Done a 1", "Done b 1", "earlier"}));
    EXPECT_EQ(ObjectListHead, nullptr);
    EXPECT_EQ(ObjectListCount, 0u);
    EXPECT_EQ(pc::ExitProc, nullptr);
}

TEST_F(ObjectListTest, EmptyListAtExitStillPassesTheChainOn) {
    pc::ExitProc = EarlierExitProc;
    InstallExitRelease();
    // The count claims 5 nodes while the head is null. The release has to follow the links, as
    // trusting the count would read through a null pointer.
    ObjectListCount = 5;
    EXPECT_EQ(pc::Boot([] {}), 0);
    EXPECT_EQ(Events, std::vector<std::string>{"earlier"});
    EXPECT_EQ(ObjectListHead, nullptr);
    EXPECT_EQ(ObjectListCount, 0u);
}

TEST_F(ObjectListTest, RunTimeErrorEndRunsTheRelease) {
    InstallExitRelease();
    ObjectListHead = ListOf({"only"});
    // RunError ends the program inside Boot, which still runs the exit chain and then returns the
    // error code.
    EXPECT_EQ(pc::Boot([] { pc::RunError(pc::FileNotFound, "test"); }), pc::FileNotFound);
    EXPECT_EQ(Events, std::vector<std::string>{"Done only 1"});
    EXPECT_EQ(ObjectListHead, nullptr);
}

}  // namespace
