// Intrusive circular doubly linked lists with a sentinel head.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Embedded at the start of the caller's record; both links are null while it is in no list.
struct sOvUtilListNode {
    sOvUtilListNode *next;
    sOvUtilListNode *prev;
};

// Orders sorted insertion: called with the first data word (the pointer-sized word right after
// the links) of the new record and of a listed one.
typedef bool (*tOvUtilListCompare)(uintptr_t new_word, uintptr_t listed_word);

// The sentinel: links.next is the first node and links.prev the last, or the head itself when
// the list is empty.
struct sOvUtilList {
    sOvUtilListNode links;
    tOvUtilListCompare compare;
};

// All answer 0, 1 for a bad argument, 5 at the end of the list or 16 for a corrupt list.
eOvStatus OvUtil_List_Init(sOvUtilList *head, tOvUtilListCompare compare);
eOvStatus OvUtil_List_NodeInit(sOvUtilListNode *node);
eOvStatus OvUtil_List_First(const sOvUtilList *head, sOvUtilListNode **out_node);
eOvStatus OvUtil_List_Last(const sOvUtilList *head, sOvUtilListNode **out_node);
eOvStatus OvUtil_List_Next(const sOvUtilList *head, sOvUtilListNode **in_out_node);
eOvStatus OvUtil_List_Prev(const sOvUtilList *head, sOvUtilListNode **in_out_node);
eOvStatus OvUtil_List_InsertTail(sOvUtilList *head, sOvUtilListNode *node);
// Links new_node right after node; after &head->links puts it at the front.
eOvStatus OvUtil_List_InsertAfter(sOvUtilListNode *node, sOvUtilListNode *new_node);
// Inserts before the first listed node for which compare(new, listed) is false, else at the end.
eOvStatus OvUtil_List_InsertSorted(sOvUtilList *head, sOvUtilListNode *node);
eOvStatus OvUtil_List_Remove(sOvUtilListNode *node);
eOvStatus OvUtil_List_MoveToFront(sOvUtilList *head, sOvUtilListNode *node);
