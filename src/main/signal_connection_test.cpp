#include "signal_connection.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace crema::host {
namespace {

// A GAction's "activate" signal stands in for any signal a view emits.
struct Counted {
  int calls = 0;
  static void on_activate(GSimpleAction*, GVariant*, gpointer data) { ++static_cast<Counted*>(data)->calls; }
};

gulong count_activations(GSimpleAction* action, Counted& counted) {
  return g_signal_connect(action, "activate", G_CALLBACK(Counted::on_activate), &counted);
}

TEST(SignalConnection, NoCallbackAfterTheOwnerIsGone) {
  GSimpleAction* action = g_simple_action_new("poll", nullptr);
  Counted counted;
  {
    SignalConnection connection(action, count_activations(action, counted));
    g_action_activate(G_ACTION(action), nullptr);
    EXPECT_EQ(counted.calls, 1);

    // A moved connection still owns the handler; the emptied one owns nothing.
    SignalConnection moved = std::move(connection);
    connection.disconnect();
    g_action_activate(G_ACTION(action), nullptr);
    EXPECT_EQ(counted.calls, 2);
  }
  g_action_activate(G_ACTION(action), nullptr);
  EXPECT_EQ(counted.calls, 2);
  g_object_unref(action);
}

TEST(SignalConnection, AnObjectFinalizedFirstLeavesNothingToDisconnect) {
  Counted counted;
  GSimpleAction* action = g_simple_action_new("poll", nullptr);
  SignalConnection connection(action, count_activations(action, counted));
  g_object_unref(action);
  connection.disconnect();  // must not touch the finalized object
  EXPECT_EQ(counted.calls, 0);
}

}  // namespace
}  // namespace crema::host
