// Binary search trees: inserts pseudo-random keys through a function that walks
// and links nodes, looks keys up, and measures the tree by recursion.
#include <stdio.h>
#include <stdlib.h>

typedef struct Node {
  int key, hits;
  struct Node *left, *right;
} Node;

typedef struct {
  Node* root;
  int count;
} Tree;

static Node* new_node(int key) {
  Node* node = calloc(1, sizeof(Node));
  node->key = key;
  return node;
}

// A key already in the tree raises the hits of its node and leaves the count alone, so the count
// is that of distinct keys.
static void insert(Tree* tree, int key) {
  if (!tree->root) {
    tree->root = new_node(key);
    tree->count = 1;
    return;
  }
  Node* here = tree->root;
  for (;;) {
    if (key == here->key) {
      here->hits++;
      return;
    }
    // Holding the address of the link, not the link itself, lets one assignment below attach the
    // new node on either side.
    Node** next = key < here->key ? &here->left : &here->right;
    if (!*next) {
      *next = new_node(key);
      tree->count++;
      return;
    }
    here = *next;
  }
}

static Node* find(Tree* tree, int key) {
  Node* here = tree->root;
  while (here) {
    if (key == here->key) return here;
    here = key < here->key ? here->left : here->right;
  }
  return NULL;
}

static int height(Node* node) {
  if (!node) return 0;
  int a = height(node->left), b = height(node->right);
  return (a > b ? a : b) + 1;
}

// Visits the keys in ascending order. The position is shared by all calls through the pointer,
// while the sum is handed from call to call as argument and result.
static int walk(Node* node, int* place, int sum) {
  if (!node) return sum;
  sum = walk(node->left, place, sum);
  *place += 1;
  // Key 1005 at position 2 with 1 hit adds 5 * 2 + 1 = 11. Reducing both factors keeps the product
  // within 998001, so the addition fits an int.
  sum = (sum + (node->key % 1000) * (*place % 1000) + node->hits) % 1000003;
  return walk(node->right, place, sum);
}

static void free_tree(Node* node) {
  if (!node) return;
  // Both subtrees go first, since their links are read from the node that is freed last.
  free_tree(node->left);
  free_tree(node->right);
  free(node);
}

static void report(int keys, int rounds) {
  int found = 0, size = 0, tall = 0, check = 0;
  for (int round = 1; round <= rounds; round++) {
    Tree tree = {NULL, 0};
    int seed = round;
    for (int i = 1; i <= keys; i++) {
      seed = (seed * 1103 + 12345) % 1000003;
      insert(&tree, seed % (keys * 2));
    }
    found = 0;
    // The seed runs on from the insertions, so the lookups use the next numbers of the sequence,
    // and some of them miss.
    for (int i = 1; i <= keys; i++) {
      seed = (seed * 1103 + 12345) % 1000003;
      if (find(&tree, seed % (keys * 2))) found++;
    }
    int place = 0;
    check = walk(tree.root, &place, 0);
    size = tree.count;
    tall = height(tree.root);
    free_tree(tree.root);
  }
  // The figures are those of the last round, as each round overwrites them.
  printf("%d keys, %d rounds: %d nodes, height %d, found %d, check %d\n", keys, rounds, size, tall,
         found, check);
}

int main(void) {
  report(10, 1);
  report(20000, 60);
  return 0;
}
