// A suite program whose cases were all taken out: the suites' main alone.
