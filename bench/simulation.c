// A discrete-event simulation of a shop with a few counters: each tick makes
// short-lived event records, queues them on a wheel of linked lists by the
// tick they are due, and frees each once it has been handled.
#include <stdio.h>
#include <stdlib.h>

// A clock moves one tick at a time over a wheel of 32 slots, and handlers run for the events in
// the slot it reaches. An arrival takes an idle counter or joins the line; a departure frees its
// customer and gives the counter to the next in line, or marks it idle. Delays stay between 1 and
// 12, below the slot count, so a slot never mixes events of different ticks. A living customer
// belongs either to one pending event or to the line, which lets the cleanup free each once.
enum { SLOTS = 32 };

struct customer {
    int id;
    int arrived;
    struct customer *next_in_line;
};

struct shop;

struct happening {
    void (*handle)(struct happening *, struct shop *);
    int time;
    struct customer *who;
    struct happening *later;
};

struct shop {
    struct happening *due[SLOTS];
    // Meaningful only while the matching entry of due is not NULL.
    struct happening *last_due[SLOTS];
    int now, seed, idle;
    struct customer *line_head, *line_tail;
    int line_length, longest_line;
    int made, served, handled, waited, check;
};

static int random_below(struct shop *shop, int range)
{
    // The seed stays below 65521, so the product fits an int.
    shop->seed = (shop->seed * 1103 + 12345) % 65521;
    return shop->seed % range;
}

static void schedule(struct shop *shop, struct happening *item, int delay)
{
    item->time = shop->now + delay;
    // Time 40 lands in slot 8. Appending at the tail makes events of one tick run in the order
    // they were scheduled, and relies on item->later being NULL.
    int slot = item->time % SLOTS;
    if (!shop->due[slot])
        shop->due[slot] = item;
    else
        shop->last_due[slot]->later = item;
    shop->last_due[slot] = item;
}

// Declared early because serve schedules this handler and the handler calls serve.
static void handle_departure(struct happening *, struct shop *);

static struct happening *new_happening(void (*handle)(struct happening *, struct shop *))
{
    struct happening *item = calloc(1, sizeof *item);
    item->handle = handle;
    return item;
}

static void serve(struct shop *shop, struct customer *who)
{
    // The wait is measured from the customer's creation, so it includes the delay before the
    // arrival event ran.
    shop->waited = (shop->waited + shop->now - who->arrived) % 1000003;
    struct happening *done = new_happening(handle_departure);
    done->who = who;
    schedule(shop, done, 1 + random_below(shop, 12));
}

static void wait_in_line(struct shop *shop, struct customer *who)
{
    if (!shop->line_head)
        shop->line_head = who;
    else
        shop->line_tail->next_in_line = who;
    shop->line_tail = who;
    shop->line_length++;
    if (shop->line_length > shop->longest_line)
        shop->longest_line = shop->line_length;
}

static struct customer *take_from_line(struct shop *shop)
{
    struct customer *who = shop->line_head;
    if (!who)
        return NULL;
    shop->line_head = who->next_in_line;
    who->next_in_line = NULL;
    // The tail must not keep pointing at a customer who has left.
    if (!shop->line_head)
        shop->line_tail = NULL;
    shop->line_length--;
    return who;
}

static void handle_arrival(struct happening *item, struct shop *shop)
{
    shop->handled++;
    // An idle counter implies an empty line, since a departure raises idle only when nobody waits.
    // Newcomers therefore never overtake.
    if (shop->idle > 0) {
        shop->idle--;
        serve(shop, item->who);
    } else {
        wait_in_line(shop, item->who);
    }
}

static void handle_departure(struct happening *item, struct shop *shop)
{
    shop->handled++;
    shop->served++;
    // The id has to be read before the customer is freed on the next line.
    shop->check = (shop->check * 7 + item->who->id * 3 + item->time) % 1000003;
    free(item->who);
    struct customer *next = take_from_line(shop);
    if (!next)
        shop->idle++;
    else
        serve(shop, next);
}

static void tick(struct shop *shop)
{
    int arrivals = random_below(shop, 4);
    for (int i = 1; i <= arrivals; i++) {
        shop->made++;
        struct customer *visitor = calloc(1, sizeof *visitor);
        visitor->id = shop->made;
        visitor->arrived = shop->now;
        struct happening *coming = new_happening(handle_arrival);
        coming->who = visitor;
        // The delay counts from the clock before it advances, so a delay of 1 is handled later in
        // this same call.
        schedule(shop, coming, 1 + random_below(shop, 8));
    }
    shop->now++;
    int slot = shop->now % SLOTS;
    struct happening *item = shop->due[slot];
    // The list is detached before it runs; otherwise a later schedule would append to events
    // already freed.
    shop->due[slot] = NULL;
    shop->last_due[slot] = NULL;
    while (item) {
        // The link is saved first, because item is freed before the loop moves on.
        struct happening *following = item->later;
        item->later = NULL;
        item->handle(item, shop);
        free(item);
        item = following;
    }
}

static void free_shop(struct shop *shop)
{
    for (int slot = 0; slot < SLOTS; slot++) {
        while (shop->due[slot]) {
            struct happening *item = shop->due[slot];
            shop->due[slot] = item->later;
            // Customers with a pending event are reachable only here; those in line are freed
            // below.
            free(item->who);
            free(item);
        }
    }
    while (shop->line_head)
        free(take_from_line(shop));
    free(shop);
}

static void report(int counters, int ticks)
{
    struct shop *shop = calloc(1, sizeof *shop);
    shop->idle = counters;
    // The seed comes from the tick count, so equal arguments repeat the same run.
    shop->seed = ticks;
    for (int t = 1; t <= ticks; t++)
        tick(shop);
    printf("%d counters, %d ticks: %d came, %d served, %d events, waited %d, longest line %d, "
           "check %d\n",
           counters, ticks, shop->made, shop->served, shop->handled, shop->waited,
           shop->longest_line, shop->check);
    free_shop(shop);
}

int main(void)
{
    report(2, 100);
    report(12, 1000000);
    return 0;
}
