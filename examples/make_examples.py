#!/usr/bin/env python3
"""Writes the example data sets that `make run` opens.

Every file is simulated here on random trees, with a fixed seed, so running
the script again gives the same bytes:

  CYTB12.SET  12 nucleotide sequences x 600 sites (FASTA), two-parameter
              substitution with a transition bias, gamma rates, a few gaps
  PROT10.SET  10 protein sequences x 300 sites (FASTA), equal-input
              substitution on amino-acid frequencies, gamma rates, two gaps
  TEST8.DIS   distances among 8 OTUs: path lengths of a random tree with a
              little noise, in the distance-matrix layout (CR LF lines)

Standard library only.  Usage: python3 make_examples.py [OUTPUT_FOLDER]
"""

import math
import os
import random
import sys

SEED = 20261222

NUCLEOTIDE_NAMES = [
    "Corvalis_nigrans", "Corvalis_pallida", "Corvalis_minor", "Ortheus_varius",
    "Ortheus_longipes", "Mirandia_alba", "Mirandia_rufa", "Pelidon_gracilis",
    "Pelidon_major", "Sarvena_ocellata", "Sarvena_montana", "Tamrix_obscura",
]

PROTEIN_NAMES = [
    "Taxon_A", "Taxon_B", "Taxon_C", "Taxon_D", "Taxon_E",
    "Taxon_F", "Taxon_G", "Taxon_H", "Taxon_I", "Taxon_J",
]

MATRIX_NAMES = [
    "Velora_1", "Velora_2", "Kastil_1", "Kastil_2",
    "Brunet_1", "Brunet_2", "Brunet_3", "Ondrax_1",
]

# Made-up but ordinary amino-acid composition (sums to 1).
AMINO_ACIDS = "ACDEFGHIKLMNPQRSTVWY"
AMINO_FREQ = [0.078, 0.019, 0.053, 0.063, 0.039, 0.072, 0.023, 0.053, 0.059, 0.091,
              0.023, 0.043, 0.047, 0.041, 0.052, 0.068, 0.058, 0.066, 0.014, 0.038]

TRANSITION = {"A": "G", "G": "A", "C": "T", "T": "C"}
TRANSVERSIONS = {"A": "CT", "G": "CT", "C": "AG", "T": "AG"}


class Node:
    def __init__(self, name=None):
        self.name = name
        self.children = []
        self.length = 0.0  # of the branch above this node

    def leaves(self):
        if not self.children:
            return [self]
        out = []
        for c in self.children:
            out.extend(c.leaves())
        return out

    def nodes(self):
        out = [self]
        for c in self.children:
            out.extend(c.nodes())
        return out


def random_tree(rng, names, mean_length):
    """Joins two random lineages at a time until one is left."""
    pool = [Node(n) for n in names]
    for node in pool:
        node.length = rng.expovariate(1.0 / mean_length)
    rng.shuffle(pool)
    while len(pool) > 1:
        a = pool.pop(rng.randrange(len(pool)))
        b = pool.pop(rng.randrange(len(pool)))
        parent = Node()
        parent.children = [a, b]
        parent.length = rng.expovariate(1.0 / mean_length)
        pool.append(parent)
    root = pool[0]
    root.length = 0.0
    return root


def site_rates(rng, sites, shape):
    # Mean 1, so branch lengths stay expected substitutions per site.
    return [rng.gammavariate(shape, 1.0 / shape) for _ in range(sites)]


def kimura_step(rng, base, d, kappa):
    """One base after a branch of d substitutions per site, transitions
    kappa times as fast as each kind of transversion."""
    beta = d / (kappa + 2.0)
    alpha = kappa * beta
    p_tv = 0.5 - 0.5 * math.exp(-4.0 * beta)  # both transversions together
    p_ts = 0.25 + 0.25 * math.exp(-4.0 * beta) - 0.5 * math.exp(-2.0 * (alpha + beta))
    u = rng.random()
    if u < p_ts:
        return TRANSITION[base]
    if u < p_ts + p_tv:
        return rng.choice(TRANSVERSIONS[base])
    return base


def equal_input_step(rng, residue, d):
    """Equal-input model: after d substitutions per site the residue has
    been redrawn from the frequencies with probability 1 - exp(-d/(1-sum f^2))."""
    scale = 1.0 / (1.0 - sum(f * f for f in AMINO_FREQ))
    if rng.random() < 1.0 - math.exp(-d * scale):
        return rng.choices(AMINO_ACIDS, weights=AMINO_FREQ)[0]
    return residue


def evolve(rng, root, root_seq, rates, step):
    seqs = {}

    def down(node, seq):
        if node is not root:
            seq = [step(rng, c, node.length * r) for c, r in zip(seq, rates)]
        if not node.children:
            seqs[node.name] = seq
        for c in node.children:
            down(c, seq)

    down(root, root_seq)
    return seqs


def add_gaps(rng, root, seqs, events, lengths):
    """Each gap hits every sequence of one clade, as one deletion would."""
    sites = len(next(iter(seqs.values())))
    clades = [n for n in root.nodes() if n is not root and len(n.leaves()) < len(seqs) - 3]
    for _ in range(events):
        clade = rng.choice(clades)
        length = rng.choice(lengths)
        start = rng.randrange(10, sites - length - 10)
        for leaf in clade.leaves():
            for k in range(start, start + length):
                seqs[leaf.name][k] = "-"


def fasta(names, seqs, width=60):
    lines = []
    for name in names:
        seq = "".join(seqs[name])
        lines.append(">" + name)
        lines.extend(seq[k:k + width] for k in range(0, len(seq), width))
    return "\r\n".join(lines) + "\r\n"


def nucleotide_set(rng):
    root = random_tree(rng, NUCLEOTIDE_NAMES, 0.035)
    sites = 600
    rates = site_rates(rng, sites, 0.7)
    root_seq = [rng.choice("ACGT") for _ in range(sites)]
    seqs = evolve(rng, root, root_seq, rates, lambda r, c, d: kimura_step(r, c, d, 4.0))
    add_gaps(rng, root, seqs, 4, [3, 6, 9])
    return fasta(NUCLEOTIDE_NAMES, seqs)


def protein_set(rng):
    root = random_tree(rng, PROTEIN_NAMES, 0.08)
    sites = 300
    rates = site_rates(rng, sites, 1.0)
    root_seq = rng.choices(AMINO_ACIDS, weights=AMINO_FREQ, k=sites)
    seqs = evolve(rng, root, root_seq, rates, equal_input_step)
    add_gaps(rng, root, seqs, 2, [1, 2, 4])
    return fasta(PROTEIN_NAMES, seqs)


def path_lengths(root):
    """Distance between every two leaves along the tree."""
    depth = {}
    ancestors = {}

    def down(node, d, path):
        depth[id(node)] = d
        path = path + [node]
        if not node.children:
            ancestors[node.name] = path
        for c in node.children:
            down(c, d + c.length, path)

    down(root, 0.0, [])

    def dist(a, b):
        pa, pb = ancestors[a], ancestors[b]
        k = 0
        while k < min(len(pa), len(pb)) and pa[k] is pb[k]:
            k += 1
        meet = pa[k - 1]
        return depth[id(pa[-1])] + depth[id(pb[-1])] - 2.0 * depth[id(meet)]

    return dist


def distance_matrix(rng):
    root = random_tree(rng, MATRIX_NAMES, 0.06)
    dist = path_lengths(root)
    n = len(MATRIX_NAMES)
    lines = ["TEST8, 8 OTUs simulated on a random tree", "%d, %d," % (n, 0)]
    lines.extend(MATRIX_NAMES)
    for i in range(1, n):
        row = ""
        for j in range(i):
            # A few per cent of noise, so the matrix is close to additive.
            d = dist(MATRIX_NAMES[i], MATRIX_NAMES[j]) * (1.0 + rng.gauss(0.0, 0.03))
            row += " %f," % max(d, 0.001)
        lines.append(row)
    return "\r\n".join(lines) + "\r\n"


def write(folder, name, text):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(text.encode("ascii"))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    rng = random.Random(SEED)
    write(folder, "CYTB12.SET", nucleotide_set(rng))
    write(folder, "PROT10.SET", protein_set(rng))
    write(folder, "TEST8.DIS", distance_matrix(rng))


if __name__ == "__main__":
    main()
