// Balances of "GM" and "TK": changes in one statement, refusals that change nothing.
#include "tests/backend/BackendFixture.h"

#include <thread>

namespace zs::backend::test {
namespace {

using CurrencyTest = BackendTest;


TEST_P(CurrencyTest, AddAndSubtractAndRefuseWhatWouldGoBelowZero) {
    Player me = login();
    Answer added = post("/v1/currency/add", {{"currency", "TK"}, {"amount", 4}}, me.ticket);
    ASSERT_EQ(added.status, 200);
    // A new player starts with 1 TK, so adding 4 gives 5.
    EXPECT_EQ(added.body["balance"], 5);
    // 300 is the whole starting balance: spending down to exactly zero is still allowed.
    Answer spent = post("/v1/currency/subtract", {{"currency", "GM"}, {"amount", 300}}, me.ticket);
    EXPECT_EQ(spent.body["balance"], 0);

    // 5 TK are left, so 6 is one too many.
    Answer refused = post("/v1/currency/subtract", {{"currency", "TK"}, {"amount", 6}}, me.ticket);
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.code(), "insufficient_funds");
    EXPECT_EQ(refused.body["error"]["message"], "insufficient funds");
    Answer inventory = post("/v1/inventory/get", Json::object(), me.ticket);
    EXPECT_EQ(inventory.body["virtualCurrency"], (Json{{"GM", 0}, {"TK", 5}})) << "a refusal changes nothing";

    EXPECT_EQ(post("/v1/currency/add", {{"currency", "XX"}, {"amount", 1}}, me.ticket).code(), "unknown_currency");
}

// Fifty threads each try to pay 10 out of 300 gems, so 30 must succeed and 20 must get a 409. A
// balance read and written back in separate, unguarded steps could let more through or lose a
// subtraction.
TEST_P(CurrencyTest, ConcurrentSubtractionsNeverOverspend) {
    Player me = login();
    constexpr int kRequests = 50;
    constexpr int64_t kPrice = 10;  // 300 gems pay for 30 of them
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed.
    std::vector<int> statuses(kRequests);
    std::vector<std::thread> threads;
    for (int i = 0; i < kRequests; ++i)
        threads.emplace_back([&, i] {
            statuses[static_cast<std::size_t>(i)] =
                post("/v1/currency/subtract", {{"currency", "GM"}, {"amount", kPrice}}, me.ticket).status;
        });
    for (auto& t : threads) t.join();
    int paid = static_cast<int>(std::count(statuses.begin(), statuses.end(), 200));
    int refused = static_cast<int>(std::count(statuses.begin(), statuses.end(), 409));
    EXPECT_EQ(paid, kStartGems / kPrice);
    // Any status other than 200 or 409 makes this sum fall short.
    EXPECT_EQ(refused, kRequests - paid);
    EXPECT_EQ(post("/v1/inventory/get", Json::object(), me.ticket).body["virtualCurrency"]["GM"], 0);
}

ZS_BACKEND_STORES(CurrencyTest);

}  // namespace
}  // namespace zs::backend::test
