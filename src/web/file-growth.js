// Appended to the module's JavaScript (--post-js): how its in-memory files
// grow. The trace log is written a kilobyte at a time and may reach the log
// cap. Growing a file by an eighth at a time, as the file system does by
// default, copies a large log dozens of times over and holds the page for
// up to a second at each step. A file that passes a mebibyte here gets room
// for `Module.largestFile` bytes (the log cap and a margin) at once: the
// browser commits that memory only as the log fills it, and nothing is
// copied again.
MEMFS.expandFileStorage = function (node, needed) {
  var had = node.contents ? node.contents.length : 0;
  if (had >= needed)
    return;
  var largest = Module['largestFile'] || 0;
  var capacity = Math.max(needed, had * 2, 256);
  if (capacity > 0x100000 && largest > capacity)
    capacity = largest;
  var old = node.contents;
  node.contents = new Uint8Array(capacity);
  if (node.usedBytes > 0)
    node.contents.set(old.subarray(0, node.usedBytes), 0);
};
