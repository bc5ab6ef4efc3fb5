#include "setupdlg/apply_exchange.h"

#include <utility>

#include "mcu/mcu_protocol.h"

void ApplyExchange::WindowFound() { m_contact = Contact::Silent; }

void ApplyExchange::WindowMissing() { m_contact = Contact::NoWindow; }

ApplyExchange::Status ApplyExchange::Begin() {
  m_phase = Phase::Sending;
  m_tuner = Tuner::NotPlanned;
  m_plan.clear();
  m_next = 0;
  m_handled.clear();
  m_sendFailed = false;
  m_reached = false;
  m_tunerSent = 0;
  m_verdictLate = false;
  m_firstReplyAwaited = true;
  m_saved.reset();
  return Status::Applying;
}

void ApplyExchange::Plan(std::vector<Send> plan) {
  for (const Send& s : plan)
    if (s.item == MCU_ITEM_TUNER) m_tuner = Tuner::Planned;
  m_plan = std::move(plan);
  m_next = 0;
}

std::optional<ApplyExchange::Step> ApplyExchange::NextSend() {
  if (m_phase != Phase::Sending) return std::nullopt;
  if (m_next == m_plan.size()) {
    // Whether this Apply reached the MCU is settled here: an answer after it claims nothing more.
    m_phase = Phase::Saving;
    m_reached = m_contact == Contact::Answered && !m_sendFailed;
    return std::nullopt;
  }
  Step step{m_plan[m_next++], m_contact == Contact::NoWindow || m_sendFailed};
  if (!step.skip && step.send.item == MCU_ITEM_TUNER) {
    // Its answer is the first tuner reply from now on, during this send or after Apply.
    m_tuner = Tuner::Asked;
    m_tunerSent = step.send.value;
  }
  return step;
}

void ApplyExchange::SendEnded(bool handled) {
  if (handled) m_handled.push_back(m_plan[m_next - 1]);
  else m_sendFailed = true;
}

ApplyExchange::Status ApplyExchange::SaveEnded(bool saved) {
  m_saved = saved;
  m_phase = Phase::Ended;
  return CurrentStatus();
}

bool ApplyExchange::McuReached() const { return m_reached; }

void ApplyExchange::Judge(bool matched, bool late) {
  m_tuner = matched ? Tuner::Matched : Tuner::Failed;
  m_verdictLate = late;
}

std::optional<ApplyExchange::Status> ApplyExchange::Reply(WPARAM item, LPARAM value, bool tunerBoxTicked) {
  if (m_contact == Contact::Silent) m_contact = Contact::Answered;
  const bool first = std::exchange(m_firstReplyAwaited, false);
  if (item != MCU_ITEM_TUNER) return std::nullopt;
  const bool ended = m_phase == Phase::Ended;
  const Status before = CurrentStatus();
  if (m_tuner == Tuner::Asked) {
    // Against what was sent: an earlier reply may have clicked another box meanwhile.
    Judge(value == m_tunerSent, ended);
  } else if (first && ended && (m_tuner == Tuner::NotPlanned || m_tuner == Tuner::Planned)) {
    // No tuner went out: the first reply after Apply, when it is the tuner's, is judged on the boxes.
    Judge(tunerBoxTicked, true);
  } else {
    return std::nullopt;
  }
  // Inside the sends the verdict joins the status the save ends with.
  if (!ended || CurrentStatus() == before) return std::nullopt;
  return CurrentStatus();
}

bool ApplyExchange::Holds(Finding f) const {
  switch (f) {
    case Finding::SaveFailed: return m_saved == false;
    case Finding::TunerFailed: return m_tuner == Tuner::Failed;
    case Finding::McuSilent: return !McuReached();
    case Finding::Success: return true;
  }
  return false;
}

ApplyExchange::Status ApplyExchange::CurrentStatus() const {
  if (m_phase != Phase::Ended) return Status::Applying;
  for (Finding f : kStatusOrder) {
    if (!Holds(f)) continue;
    switch (f) {
      case Finding::SaveFailed: return Status::SaveFailed;
      case Finding::TunerFailed: return Status::TunerFailed;
      case Finding::McuSilent: return Status::McuSilent;
      case Finding::Success: return m_tuner == Tuner::Matched && m_verdictLate ? Status::TunerMatched : Status::Saved;
    }
  }
  return Status::Saved;
}
