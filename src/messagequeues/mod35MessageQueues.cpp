/*
 * Each run builds the channel object of its medium as a local and hands it to the shared RunQueue,
 * whose result it passes back. RegisterProcessRunners ties the three runs to their process types,
 * so the queue runner can start them by type.
 */
#include "messagequeues/mod35MessageQueues.h"

#include "app/ProcessQueue.h"
#include "app/QueueRunner.h"
#include "messagequeues/EmailQueueChannel.h"
#include "messagequeues/FaxQueueChannel.h"
#include "messagequeues/SmsQueueChannel.h"

namespace mod35MessageQueues {

bool ProcessEmailQueue() {
  messagequeue::EmailQueueChannel channel;
  return messagequeue::RunQueue(channel);
}

bool ProcessSMSQueue() {
  messagequeue::SmsQueueChannel channel;
  return messagequeue::RunQueue(channel);
}

bool ProcessFaxQueue() {
  messagequeue::FaxQueueChannel channel;
  return messagequeue::RunQueue(channel);
}

void RegisterProcessRunners(mdrapp::ProcessRunnerTable &table) {
  // The runner ignores the ProcessRun it is given.
  table.registerRunner(mdrapp::ptEmailQueue,
                       [](const mdrapp::ProcessRun &) { return ProcessEmailQueue(); });
  table.registerRunner(mdrapp::ptSMSQueue,
                       [](const mdrapp::ProcessRun &) { return ProcessSMSQueue(); });
  table.registerRunner(mdrapp::ptFaxQueue,
                       [](const mdrapp::ProcessRun &) { return ProcessFaxQueue(); });
}

} // namespace mod35MessageQueues
