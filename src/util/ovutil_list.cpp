// Intrusive circular doubly linked lists with a sentinel head.
#include "util/ovutil_list.h"

static bool prv_list_is_linked(const sOvUtilListNode *node) {
    return node->next != nullptr || node->prev != nullptr;
}

static void prv_list_link_after(sOvUtilListNode *node, sOvUtilListNode *new_node) {
    new_node->prev = node;
    new_node->next = node->next;
    node->next->prev = new_node;
    node->next = new_node;
}

static void prv_list_unlink(sOvUtilListNode *node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->next = nullptr;
    node->prev = nullptr;
}

eOvStatus OvUtil_List_Init(sOvUtilList *head, tOvUtilListCompare compare) {
    if (!head) return kov_invalid_param;
    head->links.next = &head->links;
    head->links.prev = &head->links;
    head->compare = compare;
    return kov_ok;
}

eOvStatus OvUtil_List_NodeInit(sOvUtilListNode *node) {
    if (!node) return kov_invalid_param;
    node->next = nullptr;
    node->prev = nullptr;
    return kov_ok;
}

eOvStatus OvUtil_List_First(const sOvUtilList *head, sOvUtilListNode **out_node) {
    if (!head || !out_node) return kov_invalid_param;
    sOvUtilListNode *first = head->links.next;
    if (!first) return kov_list_corrupt;
    *out_node = first == &head->links ? nullptr : first;
    return *out_node ? kov_ok : kov_end_of_list;
}

eOvStatus OvUtil_List_Last(const sOvUtilList *head, sOvUtilListNode **out_node) {
    if (!head || !out_node) return kov_invalid_param;
    sOvUtilListNode *last = head->links.prev;
    if (!last) return kov_list_corrupt;
    *out_node = last == &head->links ? nullptr : last;
    return *out_node ? kov_ok : kov_end_of_list;
}

eOvStatus OvUtil_List_Next(const sOvUtilList *head, sOvUtilListNode **in_out_node) {
    if (!head || !in_out_node || !*in_out_node) return kov_invalid_param;
    sOvUtilListNode *next = (*in_out_node)->next;
    if (!next) return kov_list_corrupt;
    *in_out_node = next == &head->links ? nullptr : next;
    return *in_out_node ? kov_ok : kov_end_of_list;
}

eOvStatus OvUtil_List_Prev(const sOvUtilList *head, sOvUtilListNode **in_out_node) {
    if (!head || !in_out_node || !*in_out_node) return kov_invalid_param;
    sOvUtilListNode *prev = (*in_out_node)->prev;
    if (!prev) return kov_list_corrupt;
    *in_out_node = prev == &head->links ? nullptr : prev;
    return *in_out_node ? kov_ok : kov_end_of_list;
}

eOvStatus OvUtil_List_InsertTail(sOvUtilList *head, sOvUtilListNode *node) {
    if (!head || !node || prv_list_is_linked(node)) return kov_invalid_param;
    if (!head->links.prev || !head->links.next) return kov_list_corrupt;
    prv_list_link_after(head->links.prev, node);
    return kov_ok;
}

eOvStatus OvUtil_List_InsertAfter(sOvUtilListNode *node, sOvUtilListNode *new_node) {
    if (!node || !new_node || prv_list_is_linked(new_node)) return kov_invalid_param;
    if (!node->next || !node->prev) return kov_invalid_param; // node must be in a list
    prv_list_link_after(node, new_node);
    return kov_ok;
}

eOvStatus OvUtil_List_InsertSorted(sOvUtilList *head, sOvUtilListNode *node) {
    if (!head || !node || !head->compare || prv_list_is_linked(node)) return kov_invalid_param;
    if (!head->links.next || !head->links.prev) return kov_list_corrupt;
    uintptr_t word = *(const uintptr_t *)(node + 1);
    sOvUtilListNode *listed = head->links.next;
    while (listed != &head->links) {
        if (!head->compare(word, *(const uintptr_t *)(listed + 1))) break;
        listed = listed->next;
        if (!listed) return kov_list_corrupt;
    }
    prv_list_link_after(listed->prev, node);
    return kov_ok;
}

eOvStatus OvUtil_List_Remove(sOvUtilListNode *node) {
    if (!node || !node->next || !node->prev) return kov_invalid_param;
    prv_list_unlink(node);
    return kov_ok;
}

eOvStatus OvUtil_List_MoveToFront(sOvUtilList *head, sOvUtilListNode *node) {
    if (!head || !node || !node->next || !node->prev) return kov_invalid_param;
    if (!head->links.next || !head->links.prev) return kov_invalid_param;
    if (head->links.next == node) return kov_ok;
    prv_list_unlink(node);
    prv_list_link_after(&head->links, node);
    return kov_ok;
}
