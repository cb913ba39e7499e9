#include "messagequeues/mod35MessageQueues.h"

#include "app/ProcessQueue.h"
#include "app/QueueRunner.h"
#include "messagequeues/EmailQueueChannel.h"

namespace mod35MessageQueues {

bool ProcessEmailQueue() {
  messagequeue::EmailQueueChannel channel;
  return messagequeue::RunQueue(channel);
}

void RegisterProcessRunners(mdrapp::ProcessRunnerTable &table) {
  table.registerRunner(mdrapp::ptEmailQueue,
                       [](const mdrapp::ProcessRun &) { return ProcessEmailQueue(); });
}

} // namespace mod35MessageQueues
