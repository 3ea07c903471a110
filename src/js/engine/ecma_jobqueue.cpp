// The job queue: jobs run one at a time when the host asks for them.
#include "js/engine/ecma_jobqueue.h"

#include "js/engine/ecma_value.h"

namespace {

ecma_job_t *prv_dequeue(void) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    ecma_job_t *job = ctx->job_queue_head_p;
    if (job == nullptr) return nullptr;
    ctx->job_queue_head_p = job->next_p;
    if (ctx->job_queue_head_p == nullptr) ctx->job_queue_tail_p = nullptr;
    return job;
}

} // namespace

void ecma_job_queue_init(void) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    ctx->job_queue_head_p = nullptr;
    ctx->job_queue_tail_p = nullptr;
}

void ecma_enqueue_job(ecma_job_handler_t handler, ecma_value_t argument) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    ecma_job_t *job = (ecma_job_t *)qmem_heap_alloc_block(sizeof(ecma_job_t));
    job->next_p = nullptr;
    job->handler = handler;
    job->argument = argument;
    if (ctx->job_queue_head_p == nullptr) {
        ctx->job_queue_head_p = job;
        ctx->job_queue_tail_p = job;
        quoll_port_job_queue_not_empty();
        return;
    }
    ctx->job_queue_tail_p->next_p = job;
    ctx->job_queue_tail_p = job;
}

bool ecma_job_queue_is_not_empty(void) {
    return QUOLL_CONTEXT(job_queue_head_p) != nullptr;
}

ecma_value_t ecma_process_one_enqueued_job(void) {
    ecma_job_t *job = prv_dequeue();
    if (job == nullptr) return ECMA_VALUE_UNDEFINED;
    ecma_job_handler_t handler = job->handler;
    ecma_value_t argument = job->argument;
    qmem_heap_free_block(job, sizeof(ecma_job_t));
    return handler(argument);
}

ecma_value_t ecma_process_all_enqueued_jobs(void) {
    ecma_value_t result = ECMA_VALUE_UNDEFINED;
    while (ecma_job_queue_is_not_empty()) {
        ecma_free_value(result);
        result = ecma_process_one_enqueued_job();
        if (ecma_is_value_error(result)) break;
    }
    return result;
}

void ecma_free_all_enqueued_jobs(void) {
    for (ecma_job_t *job = prv_dequeue(); job != nullptr; job = prv_dequeue()) {
        ecma_free_value(job->argument);
        qmem_heap_free_block(job, sizeof(ecma_job_t));
    }
}
