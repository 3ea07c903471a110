// The job queue: jobs run one at a time when the host asks for them.
#pragma once

#include "js/engine/ecma_globals.h"

typedef ecma_value_t (*ecma_job_handler_t)(ecma_value_t argument);

struct ecma_job_t {
    ecma_job_t *next_p;
    ecma_job_handler_t handler;
    ecma_value_t argument;
};

void ecma_job_queue_init(void);
// The argument passes to the queue.
void ecma_enqueue_job(ecma_job_handler_t handler, ecma_value_t argument);
bool ecma_job_queue_is_not_empty(void);
ecma_value_t ecma_process_one_enqueued_job(void);
ecma_value_t ecma_process_all_enqueued_jobs(void);
void ecma_free_all_enqueued_jobs(void);
