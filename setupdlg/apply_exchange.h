// One Apply's exchange with the MCU, from the press to the last reply that may still change
// the status line: the planned sends and which were handled, the tuner send and its verdict,
// the save's result, and whether the MCU window has answered anything since it was found.
// It knows no windows: the dialog feeds it events and shows the status it answers.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/base/wintypes.h"

class ApplyExchange {
 public:
  struct Send {
    WPARAM item;
    LPARAM value;
  };

  // What the status line shows; each maps to one of res::SetupStatusTexts.
  enum class Status { Applying, Saved, TunerMatched, TunerFailed, SaveFailed, McuSilent };

  // The status line's rows, strongest first: the first that holds is shown.
  enum class Finding { SaveFailed, TunerFailed, McuSilent, Success };
  static constexpr Finding kStatusOrder[] = {Finding::SaveFailed, Finding::TunerFailed, Finding::McuSilent,
                                             Finding::Success};

  // Where Apply is.
  enum class Phase { Idle, Sending, Saving, Ended };
  // This Apply's tuner send. Planned: it was skipped (the MCU had stopped answering).
  enum class Tuner { NotPlanned, Planned, Asked, Matched, Failed };
  // The MCU window: none, found but silent since, or it has answered at least once.
  enum class Contact { NoWindow, Silent, Answered };

  // The dialog found an MCU window anew (at start or later); it has answered nothing yet.
  void WindowFound();
  void WindowMissing();

  // Apply pressed: answers "applying". Then the sends, in the order they go out.
  Status Begin();
  void Plan(std::vector<Send> plan);
  // The next planned send and whether it goes out; nullopt when all are done. A send is
  // skipped once one went unhandled, or when there is no window.
  struct Step {
    Send send;
    bool skip;
  };
  std::optional<Step> NextSend();
  void SendEnded(bool handled);
  // The record's save; answers the status Apply ends with.
  Status SaveEnded(bool saved);

  // A reply the dialog accepted from the MCU. tunerBoxTicked: for a tuner reply, whether the box
  // of its index is ticked as the reply comes (read only when Apply sent no tuner). Answers a
  // new status when the reply changes it.
  std::optional<Status> Reply(WPARAM item, LPARAM value, bool tunerBoxTicked);

  // The status as the state now says; only meaningful once the save has ended.
  Status CurrentStatus() const;
  bool Holds(Finding f) const;

  Tuner tuner() const { return m_tuner; }
  // Whether a reply may still change the status line: the tuner's answer, or (no tuner sent)
  // the first reply after Apply.
  bool AwaitsReply() const { return m_tuner == Tuner::Asked || m_firstReplyAwaited; }
  // Handled sends, in order; skipped and unhandled ones are not in it.
  const std::vector<Send>& Handled() const { return m_handled; }
  // Settled as the sends end: every send handled by a window that has answered since it was found.
  bool McuReached() const;

 private:
  void Judge(bool matched, bool late);

  Phase m_phase = Phase::Idle;
  Tuner m_tuner = Tuner::NotPlanned;
  Contact m_contact = Contact::NoWindow;
  std::vector<Send> m_plan;
  size_t m_next = 0;
  std::vector<Send> m_handled;
  bool m_sendFailed = false;
  bool m_reached = false;
  LPARAM m_tunerSent = 0;
  bool m_verdictLate = false;
  bool m_firstReplyAwaited = false;
  std::optional<bool> m_saved;
};
