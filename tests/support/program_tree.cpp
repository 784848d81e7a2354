#include "support/program_tree.hpp"

#include "common/command_line.hpp"
#include "support/start_process.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>

namespace frameloft::testing {

ProgramTree::ProgramTree(
    const std::string& program, const std::vector<std::string>& arguments, const std::string& working_folder)
    : job_(CreateJobObjectW(nullptr, nullptr))
{
    // Suspended until it is in the job, so that nothing it starts escapes it.
    auto started = start_process(program, join_command_line(program, arguments),
        { .creation_flags = CREATE_SUSPENDED, .working_folder = working_folder });
    if (!started) {
        start_failure_ = started.error().text();
        ADD_FAILURE() << start_failure_;
        return;
    }
    process_ = std::move(started->process);
    id_ = started->id;
    if (!job_ || !AssignProcessToJobObject(job_.get(), process_.get()))
        job_.reset();
    ResumeThread(started->thread.get());
}

bool ProgramTree::wait_for_all(std::chrono::milliseconds timeout) const
{
    return job_
        && wait_until(
            [&] {
                JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting {};
                return QueryInformationJobObject(
                           job_.get(), JobObjectBasicAccountingInformation, &accounting, sizeof accounting, nullptr)
                    && accounting.ActiveProcesses == 0;
            },
            timeout);
}

void ProgramTree::end_all() const
{
    if (!job_ || !TerminateJobObject(job_.get(), 99))
        TerminateProcess(process_.get(), 99);
}

} // namespace frameloft::testing
