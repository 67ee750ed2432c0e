file(REMOVE_RECURSE
  "libbootshow_vpc.a"
)
