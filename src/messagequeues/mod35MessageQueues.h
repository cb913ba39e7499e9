#pragma once
// The message queue processes of the process queue. The e-mail message queue
// (process type 1) sends the rows of EmailQueue most urgent first, with the
// repair forms a row asks for attached as PDF files, by SMTP or through the
// local mail submission (MAPI) as the communication settings choose.
namespace mdrapp {
class ProcessRunnerTable;
}

namespace mod35MessageQueues {

// One run of the e-mail message queue: true when it came to its end.
bool ProcessEmailQueue();
// One run of the SMS message queue (process type 2), through the SMS
// gateway by e-mail or over HTTP.
bool ProcessSMSQueue();
// One run of the fax message queue (process type 3): each row one e-mail to
// the internet fax service, one recipient per fax number.
bool ProcessFaxQueue();

// Puts the message queue runs into the queue runner's table.
void RegisterProcessRunners(mdrapp::ProcessRunnerTable &table);

} // namespace mod35MessageQueues
